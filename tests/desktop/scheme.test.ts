// Pages and assets as the window loads them from the crema scheme: the lookup order and the policy header.
import { readdir, readFile } from 'node:fs/promises';
import { join, relative } from 'node:path';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';

import { buildDir } from '../lib/paths.mjs';
import { loadPage, openWindow, ORIGIN } from './lib/desktop.mjs';

const site = join(buildDir(), 'site');

type Answer = { status: number; body: string; policy: string | null };

let win: Awaited<ReturnType<typeof openWindow>>;

beforeAll(async () => {
  win = await openWindow({ display: inject('display') });
});

afterAll(async () => {
  await win?.close();
});

function fetchInPage(path: string): Promise<Answer> {
  return win.session.run(
    `const r = await fetch(args[0]);
     return { status: r.status, body: await r.text(), policy: r.headers.get('content-security-policy') };`,
    [path],
  );
}

// What the window made of the answer: its MIME type and the scripts it loaded.
function documentOf(session: typeof win.session): Promise<{ type: string; title: string; scripts: string[] }> {
  return session.run(`return { type: document.contentType, title: document.title,
                               scripts: Array.from(document.scripts, (s) => s.src) };`);
}

// The type the web view gave an answer, read from the document it makes of it in a frame: the scheme's content
// type does not show up among fetch's response headers.
function typeInFrame(path: string): Promise<string> {
  return win.session.run(
    `const frame = document.createElement('iframe');
     const loaded = new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
     frame.src = args[0];
     document.body.appendChild(frame);
     await loaded;
     const type = frame.contentDocument.contentType;
     frame.remove();
     return type;`,
    [path],
  );
}

async function firstFileWithExtension(folder: string, extension: string): Promise<string | undefined> {
  const entries = await readdir(folder, { recursive: true, withFileTypes: true });
  const file = entries.find((e) => e.isFile() && e.name.endsWith(extension));
  return file && '/' + relative(site, join(file.parentPath, file.name));
}

describe('pages', () => {
  it.each(['/ko/login', '/ko/login/', '/ko/login/index.html'])('%s answers the login page file', async (path) => {
    const expected = await readFile(join(site, 'ko/login/index.html'), 'utf8');
    const answer = await fetchInPage(path);
    expect(answer.status).toBe(200);
    expect(answer.body).toBe(expected);
  });

  it('opens the same document in the window for all three spellings', async () => {
    const seen = [];
    for (const path of ['/ko/login', '/ko/login/', '/ko/login/index.html']) {
      await loadPage(win.session, `${ORIGIN}${path}`);
      seen.push(await documentOf(win.session));
    }
    expect(seen[0].type).toBe('text/html');
    expect(seen[0].scripts.length).toBeGreaterThan(0);
    expect(seen).toEqual([seen[0], seen[0], seen[0]]);
  });

  it('answers a route that has no page with the root index.html, not an error', async () => {
    const root = await readFile(join(site, 'index.html'), 'utf8');
    const answer = await fetchInPage('/ko/no-such-page/deeper');
    expect(answer.status).toBe(200);
    expect(answer.body).toBe(root);
  });
});

describe('content security policy', () => {
  function directives(policy: string): Map<string, string[]> {
    return new Map(
      policy
        .split(';')
        .map((d) => d.trim().split(/\s+/))
        .filter((parts) => parts[0])
        .map(([name, ...sources]) => [name, sources]),
    );
  }

  it.each(['/ko/login', '/ko/login/', '/', '/ko/no-such-page'])('HTML answer %s carries the policy', async (path) => {
    const answer = await fetchInPage(path);
    expect(answer.policy).not.toBeNull();
    const policy = directives(answer.policy!);
    expect(policy.get('default-src')).toEqual(["'self'"]);
    expect(policy.get('object-src')).toEqual(["'none'"]);
    expect(policy.get('frame-ancestors')).toEqual(["'none'"]);
    expect(policy.get('connect-src')).toEqual(
      expect.arrayContaining(["'self'", 'ws://localhost:*', 'http://127.0.0.1:*', 'ipc:', 'wss:']),
    );
  });

  it.each([
    ['script', '.js', 'text/javascript'],
    ['stylesheet', '.css', 'text/css'],
  ])('a %s answers without the policy, with its own content type', async (_kind, extension, type) => {
    const asset = await firstFileWithExtension(join(site, 'assets'), extension);
    expect(asset, `no ${extension} file in ${site}/assets`).toBeDefined();
    const answer = await fetchInPage(asset!);
    expect(answer.status).toBe(200);
    expect(answer.body).toBe(await readFile(join(site, asset!), 'utf8'));
    expect(answer.policy).toBeNull();
    expect(await typeInFrame(asset!)).toBe(type);
  });

  it('is enforced on the page, not just sent', async () => {
    await loadPage(win.session, `${ORIGIN}/ko/login`);
    // frame-src allows only 'self' and https:, so a data: frame must be refused without any network traffic.
    const violated = await win.session.run(`
      const seen = new Promise((resolve) =>
        document.addEventListener('securitypolicyviolation', (e) => resolve(e.effectiveDirective), { once: true }));
      const frame = document.createElement('iframe');
      frame.src = 'data:text/html,<p>x</p>';
      document.body.appendChild(frame);
      return await Promise.race([seen, new Promise((resolve) => setTimeout(() => resolve('none'), 3000))]);`);
    expect(violated).toBe('frame-src');
  });
});
