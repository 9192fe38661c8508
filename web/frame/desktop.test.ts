// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AUTH_STORAGE_KEY } from './auth-session-store';
import { authedFetch, contentTypeOf, fileBytes, saveFile, WEB_URL } from './desktop';

const utf8 = (text: string) => Array.from(new TextEncoder().encode(text));
const fromBase64 = (text: string) => Array.from(Buffer.from(text, 'base64'));
const KENYA_BASE64 = Buffer.from('케냐').toString('base64');

// The host's script bridge cannot run here; this stands in for it at the invoke boundary and keeps what it got.
function installHost(reply: (cmd: string, args: Record<string, unknown>) => unknown = () => null) {
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  (window as { __DESKTOP_HOST__?: unknown }).__DESKTOP_HOST__ = {
    invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
      calls.push({ cmd, args });
      return reply(cmd, args);
    },
  };
  return calls;
}

afterEach(() => {
  delete (window as { __DESKTOP_HOST__?: unknown }).__DESKTOP_HOST__;
  vi.unstubAllGlobals();
  vi.useRealTimers();
  localStorage.clear();
});

describe('file bytes', () => {
  it.each([
    ['a percent-encoded text data URL', 'data:text/csv;charset=utf-8,%EC%9D%B4%EB%A6%84%2Cg%0A%EC%BC%80%EB%83%90%2C250', utf8('이름,g\n케냐,250')],
    ['a data URL with plain characters', 'data:text/plain,hello world', utf8('hello world')],
    ['a data URL with a broken escape', 'data:text/plain,100%', utf8('100%')],
    ['a base64 data URL', 'data:application/pdf;base64,JVBERi0xLjQK/w==', fromBase64('JVBERi0xLjQK/w==')],
    ['a base64 data URL with a charset first', `data:text/plain;charset=utf-8;base64,${KENYA_BASE64}`, utf8('케냐')],
    ['a plain text', '로스팅,bt\n1,200', utf8('로스팅,bt\n1,200')],
    ['a text that only mentions data:', 'see data: below', utf8('see data: below')],
  ])('%s', async (_what, data, bytes) => {
    expect(Array.from(await fileBytes(data))).toEqual(bytes);
  });

  it('takes a blob as it is', async () => {
    const bytes = new Uint8Array([0, 255, 128, 10]);
    expect(Array.from(await fileBytes(new Blob([bytes])))).toEqual([0, 255, 128, 10]);
  });
});

describe('saveFile in the desktop host', () => {
  it('writes the decoded bytes into Downloads and answers the short path', async () => {
    const calls = installHost();
    const answer = await saveFile('data:text/csv;charset=utf-8,%EC%BC%80%EB%83%90', 'beans.csv');
    expect(answer).toBe('Downloads/beans.csv');
    expect(calls).toEqual([{ cmd: 'host_write_file', args: { base: 'downloads', path: 'beans.csv', data: Buffer.from('케냐').toString('base64') } }]);
  });

  it('passes a refusal of the host to the caller', async () => {
    installHost(() => {
      throw '파일 쓰기 실패: disk full';
    });
    await expect(saveFile('x', 'x.txt')).rejects.toBe('파일 쓰기 실패: disk full');
  });
});

describe('saveFile in a browser', () => {
  it('downloads under the file name and releases the object URL after a second', async () => {
    vi.useFakeTimers();
    const blobs: Blob[] = [];
    const revoked: string[] = [];
    vi.stubGlobal('URL', Object.assign(URL, {
      createObjectURL: (blob: Blob) => (blobs.push(blob), 'blob:crema/1'),
      revokeObjectURL: (url: string) => revoked.push(url),
    }));
    const clicked: { href: string; download: string }[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ href: this.href, download: this.download });
    });
    expect(await saveFile(`data:text/plain;base64,${KENYA_BASE64}`, '케냐.txt')).toBe('');
    expect(clicked).toEqual([{ href: 'blob:crema/1', download: '케냐.txt' }]);
    expect(Array.from(new Uint8Array(await blobs[0].arrayBuffer()))).toEqual(utf8('케냐'));
    expect(blobs[0].type).toBe('text/plain');
    vi.advanceTimersByTime(999);
    expect(revoked).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(revoked).toEqual(['blob:crema/1']);
    click.mockRestore();
  });
});

describe('contentTypeOf', () => {
  it.each([
    ['a typed blob', () => new Blob(['a'], { type: 'application/pdf' }), 'x.bin', 'application/pdf'],
    ['an untyped blob', () => new Blob(['a']), 'lots.csv', 'text/csv;charset=utf-8'],
    ['a data URL', () => 'data:image/png;base64,AA==', 'x', 'image/png'],
    ['text', () => 'plain text', 'backup.JSON', 'application/json'],
    ['text without an extension', () => 'plain text', 'no-extension', 'application/octet-stream'],
  ])('%s named %s', (_what, data, name, type) => {
    expect(contentTypeOf(data(), name)).toBe(type);
  });
});

describe('authedFetch', () => {
  let requests: { url: string; init: RequestInit }[];
  beforeEach(() => {
    requests = [];
    vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
      requests.push({ url, init });
      return new Response('{}', { status: 200 });
    });
  });

  it('in a browser asks its own origin with the given path and the browser credentials', async () => {
    await authedFetch('api/consent', { method: 'POST' });
    expect(requests).toHaveLength(1);
    expect(requests[0].url).toBe('/api/consent');
    expect(requests[0].init.credentials).toBe('include');
    expect(new Headers(requests[0].init.headers).has('Authorization')).toBe(false);
  });

  it('in the desktop host asks WEB_URL with the session bearer token', async () => {
    installHost();
    const expiresAt = Math.floor(Date.now() / 1000) + 3600;
    localStorage.setItem(AUTH_STORAGE_KEY, JSON.stringify({
      access_token: 'header.payload.signature', refresh_token: 'r1', token_type: 'bearer', expires_in: 3600,
      expires_at: expiresAt, user: { id: '00000000-0000-4000-8000-00000000000a', email: 'a@test.local' },
    }));
    await authedFetch('api/account/delete', { method: 'DELETE', headers: { 'X-Trace': '1' } });
    const call = requests.find((r) => r.url.includes('/api/'))!;
    expect(WEB_URL).toBe('http://127.0.0.1:9');
    expect(call.url).toBe('http://127.0.0.1:9/api/account/delete');
    const headers = new Headers(call.init.headers);
    expect(headers.get('Authorization')).toBe('Bearer header.payload.signature');
    expect(headers.get('X-Trace')).toBe('1');
    expect(call.init.credentials).toBe('include');
    expect(call.init.method).toBe('DELETE');
  });

  it('in the desktop host without a session sends no Authorization header', async () => {
    installHost();
    await authedFetch('/api/auth/consume-recovery-flag');
    const call = requests.find((r) => r.url.includes('/api/'))!;
    expect(call.url).toBe(`${WEB_URL}/api/auth/consume-recovery-flag`);
    expect(new Headers(call.init.headers).has('Authorization')).toBe(false);
  });
});
