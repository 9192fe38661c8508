import { describe, expect, it } from 'vitest';
import { AUTH_STORAGE_KEY, authSessionStore, sessionCookie } from './auth-session-store';
import type { KeyValueStore } from './storage';

const NOW = 1_800_000_000;

function memory(): KeyValueStore & { items: Map<string, string> } {
  const items = new Map<string, string>();
  return { items, getItem: (k) => items.get(k) ?? null, setItem: (k, v) => void items.set(k, v), removeItem: (k) => void items.delete(k) };
}

function jar(secure = false) {
  const written: string[] = [];
  return { written, secure, write: (cookie: string) => void written.push(cookie) };
}

const session = (token: string, expiresAt?: number) =>
  JSON.stringify({ access_token: token, refresh_token: 'r', expires_at: expiresAt, user: { id: 'u1' } });

describe('session kept for the cloud client', () => {
  it('mirrors the access token into the session cookie until the token expires', () => {
    const storage = memory();
    const cookies = jar();
    const store = authSessionStore(storage, cookies, () => NOW);
    store.setItem(AUTH_STORAGE_KEY, session('tok-1', NOW + 3600));
    expect(storage.items.get(AUTH_STORAGE_KEY)).toContain('tok-1');
    expect(cookies.written).toEqual(['crema-log-session=tok-1; Path=/; Max-Age=3600; SameSite=Lax']);
    store.setItem(AUTH_STORAGE_KEY, session('tok-2', NOW + 1800));
    expect(cookies.written[1]).toBe('crema-log-session=tok-2; Path=/; Max-Age=1800; SameSite=Lax');
  });

  it('clears the cookie when the session goes', () => {
    const cookies = jar(true);
    const store = authSessionStore(memory(), cookies, () => NOW);
    store.setItem(AUTH_STORAGE_KEY, session('tok', NOW + 60));
    store.removeItem(AUTH_STORAGE_KEY);
    expect(cookies.written.at(-1)).toBe('crema-log-session=; Path=/; Max-Age=0; SameSite=Lax; Secure');
  });

  it.each([
    ['an expired session', session('old', NOW - 10), 'crema-log-session=old; Path=/; Max-Age=0; SameSite=Lax'],
    ['a broken value', '{not json', 'crema-log-session=; Path=/; Max-Age=0; SameSite=Lax'],
  ])('writes %s as a cookie that is already gone', (_what, value, cookie) => {
    const cookies = jar();
    authSessionStore(memory(), cookies, () => NOW).setItem(AUTH_STORAGE_KEY, value);
    expect(cookies.written).toEqual([cookie]);
  });

  it('leaves the cookie alone for the client\'s other keys', () => {
    const cookies = jar();
    const store = authSessionStore(memory(), cookies, () => NOW);
    store.setItem(`${AUTH_STORAGE_KEY}-code-verifier`, 'v');
    store.removeItem(`${AUTH_STORAGE_KEY}-code-verifier`);
    expect(cookies.written).toEqual([]);
  });

  it('writes no cookie in the desktop host, and syncs an existing session on start in a browser', () => {
    const storage = memory();
    authSessionStore(storage, null).setItem(AUTH_STORAGE_KEY, session('desk', NOW + 60));
    expect(storage.items.has(AUTH_STORAGE_KEY)).toBe(true);
    const cookies = jar();
    authSessionStore(storage, cookies, () => NOW).syncCookie();
    expect(cookies.written).toEqual(['crema-log-session=desk; Path=/; Max-Age=60; SameSite=Lax']);
  });

  it('never writes a negative Max-Age', () => {
    expect(sessionCookie('t', -5, false)).toBe('crema-log-session=t; Path=/; Max-Age=0; SameSite=Lax');
  });
});
