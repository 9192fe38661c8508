// GET/HEAD /storage/v1/object/public/downloads/…: files of the bucket folder, and nothing outside it, whatever
// the path spells. Paths go out exactly as written (no client-side normalisation).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, inject, it } from 'vitest';

import { raw } from './lib/env.ts';

const env = inject('accounts');
const base = '/storage/v1/object/public/downloads';

describe('public storage', () => {
  it('serves the bucket with content types', async () => {
    const manifest = await raw(env, { path: `${base}/latest.json` });
    expect(manifest.status).toBe(200);
    expect(manifest.headers['content-type']).toBe('application/json');
    expect(manifest.json()).toEqual({ version: '3.8.0' });
    const installer = await raw(env, { path: `${base}/mac/Crema%20Log.dmg` });
    expect(installer.status).toBe(200);
    expect(installer.headers['content-type']).toBe('application/x-apple-diskimage');
    const head = await raw(env, { method: 'HEAD', path: `${base}/latest.json` });
    expect(head.status).toBe(200);
    expect(head.text).toBe('');
  });

  it('streams a file many reads long byte for byte, and answers HEAD with its length alone', async () => {
    const file = readFileSync(join(env.storageRoot, 'downloads', 'CremaLog-3.8.0.zip'));
    const answer = await raw(env, { path: `${base}/CremaLog-3.8.0.zip` });
    expect(answer.status).toBe(200);
    expect(answer.headers['content-type']).toBe('application/zip');
    expect(answer.headers['content-length']).toBe(String(file.length));
    expect(answer.bytes.equals(file)).toBe(true);
    const head = await raw(env, { method: 'HEAD', path: `${base}/CremaLog-3.8.0.zip` });
    expect(head.headers['content-length']).toBe(String(file.length));
    expect(head.bytes.length).toBe(0);
  });

  it('refuses traversal, encoded separators, NUL and symbolic links', async () => {
    const refused = [
      `${base}/../private.txt`,
      `${base}/%2e%2e/private.txt`,
      `${base}/..%2Fprivate.txt`,
      `${base}/..%2fprivate.txt`,
      `${base}/..%5Cprivate.txt`,
      `${base}/latest.json%00`,
      `${base}/link.txt`,
      `${base}/mac/../../private.txt`,
      '/storage/v1/object/public/other/latest.json',
    ];
    for (const path of refused) {
      const answer = await raw(env, { path });
      expect([400, 404], path).toContain(answer.status);
      expect(answer.text, path).not.toContain('OUTSIDE-THE-BUCKET');
    }
    expect((await raw(env, { method: 'PUT', path: `${base}/latest.json`, body: '{}' })).status).toBe(405);
  });
});
