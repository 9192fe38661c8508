// The web edition served from the site folder, and the CORS answers the desktop page and browsers rely on.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { type Gateway, startGateway } from './gateway';

let gw: Gateway;
let base: string;

beforeAll(async () => {
  base = mkdtempSync(join(tmpdir(), 'crema-site-'));
  const files: Record<string, string> = {
    'site/index.html': '<p>root</p>',
    'site/ko/login.html': '<p>login</p>',
    'site/en/index.html': '<p>en</p>',
    'site/assets/app.js': 'export {};',
    'secret.txt': 'secret',
  };
  for (const [path, content] of Object.entries(files)) {
    mkdirSync(join(base, path, '..'), { recursive: true });
    writeFileSync(join(base, path), content);
  }
  gw = await startGateway({ site: join(base, 'site'), extraArgs: ['--cors-origin', 'https://roastery.example'] });
});

afterAll(async () => {
  await gw?.stop();
  rmSync(base, { recursive: true, force: true });
});

// A raw request, so the path reaches the server exactly as written (fetch would normalise "..").
function rawGet(path: string): Promise<{ status: number; body: string; type: string }> {
  const url = new URL(gw.url);
  return new Promise((done, fail) => {
    const req = request({ host: url.hostname, port: url.port, path, method: 'GET' }, (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => (body += chunk));
      res.on('end', () => done({ status: res.statusCode ?? 0, body, type: String(res.headers['content-type']) }));
    });
    req.on('error', fail);
    req.end();
  });
}

describe('static hosting', () => {
  it('finds pages in the host\'s lookup order', async () => {
    const cases: [string, string, string][] = [
      ['/', '<p>root</p>', 'text/html; charset=utf-8'],
      ['/ko/login', '<p>login</p>', 'text/html; charset=utf-8'],
      ['/ko/login/?next=%2Froasting', '<p>login</p>', 'text/html; charset=utf-8'],
      ['/en', '<p>en</p>', 'text/html; charset=utf-8'],
      ['/ko/roasting', '<p>root</p>', 'text/html; charset=utf-8'],
      ['/assets/app.js', 'export {};', 'text/javascript; charset=utf-8'],
    ];
    for (const [path, body, type] of cases) {
      const response = await rawGet(path);
      expect(response.status, path).toBe(200);
      expect(response.body, path).toBe(body);
      expect(response.type, path).toBe(type);
    }
  });

  it('never serves a file outside the site folder', async () => {
    for (const path of ['/../secret.txt', '/%2e%2e/secret.txt', '/ko/../../secret.txt', '/..%2fsecret.txt']) {
      const response = await rawGet(path);
      expect(response.body, path).not.toContain('secret');
    }
  });
});

describe('cross-origin access', () => {
  const preflight = (origin: string) =>
    fetch(`${gw.url}/rest/v1/proto_notes`, {
      method: 'OPTIONS',
      headers: { Origin: origin, 'Access-Control-Request-Method': 'POST',
        'Access-Control-Request-Headers': 'apikey, authorization, content-type, prefer' },
    });

  it('answers preflights for the desktop page, its own origin and configured origins', async () => {
    for (const origin of ['crema://app', gw.url, 'https://roastery.example']) {
      const response = await preflight(origin);
      expect(response.status, origin).toBe(204);
      expect(response.headers.get('access-control-allow-origin'), origin).toBe(origin);
      const allowed = response.headers.get('access-control-allow-headers') ?? '';
      for (const header of ['authorization', 'apikey', 'content-type', 'x-client-info', 'x-supabase-api-version', 'prefer',
        'accept-profile', 'content-profile', 'range']) {
        expect(allowed, `${origin} ${header}`).toContain(header);
      }
      expect(response.headers.get('access-control-allow-methods')).toContain('PATCH');
      expect(response.headers.get('vary')).toContain('Origin');
    }
    const foreign = await preflight('https://evil.example');
    expect(foreign.headers.get('access-control-allow-origin')).toBeNull();
  });

  it('exposes Content-Range to allowed origins only', async () => {
    const read = (origin: string) => fetch(`${gw.url}/rest/v1/proto_notes?select=id`, {
      headers: { Origin: origin, apikey: gw.anonKey, Prefer: 'count=exact' },
    });
    const allowed = await read('crema://app');
    expect(allowed.status).toBe(200);
    expect(allowed.headers.get('access-control-allow-origin')).toBe('crema://app');
    expect(allowed.headers.get('access-control-expose-headers')).toContain('content-range');
    expect(allowed.headers.get('content-range')).toBe('*/0');
    const foreign = await read('https://evil.example');
    expect(foreign.headers.get('access-control-allow-origin')).toBeNull();
    expect(foreign.headers.get('vary')).toContain('Origin');
  });
});
