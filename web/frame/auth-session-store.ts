// Where the cloud client keeps the sign-in session: local storage under "crema-log-auth" (every storage failure
// reads as absent) and, in the browser edition, the access token mirrored into the session cookie that the web
// service's /api endpoints accept from the page's own origin.
import type { KeyValueStore } from './storage';

export const AUTH_STORAGE_KEY = 'crema-log-auth';
export const SESSION_COOKIE = 'crema-log-session';

export interface StoredSession {
  access_token: string;
  expires_at?: number;
  user?: { id: string; email?: string; user_metadata?: Record<string, unknown> } & Record<string, unknown>;
}

export function parseStoredSession(text: string | null): StoredSession | null {
  if (!text) return null;
  try {
    const value = JSON.parse(text) as unknown;
    if (typeof value !== 'object' || value === null) return null;
    const session = value as Partial<StoredSession>;
    return typeof session.access_token === 'string' ? (session as StoredSession) : null;
  } catch {
    return null;
  }
}

// The Set-Cookie text for the mirror: gone at the token's own expiry; Max-Age=0 clears it.
export function sessionCookie(accessToken: string, maxAgeSeconds: number, secure: boolean): string {
  const maxAge = Math.max(0, Math.floor(maxAgeSeconds));
  return `${SESSION_COOKIE}=${accessToken}; Path=/; Max-Age=${maxAge}; SameSite=Lax${secure ? '; Secure' : ''}`;
}

export interface CookieJar {
  write(cookie: string): void;
  secure: boolean;
}

function mirror(jar: CookieJar, stored: string | null, nowSeconds: number) {
  const session = parseStoredSession(stored);
  if (!session) {
    jar.write(sessionCookie('', 0, jar.secure));
    return;
  }
  const lifetime = session.expires_at ? session.expires_at - nowSeconds : 3600;
  jar.write(sessionCookie(session.access_token, lifetime, jar.secure));
}

// The storage adapter handed to the cloud client. `jar` is null in the desktop host, which sends bearer tokens.
export function authSessionStore(
  storage: KeyValueStore,
  jar: CookieJar | null,
  nowSeconds: () => number = () => Math.floor(Date.now() / 1000),
): KeyValueStore & { syncCookie(): void } {
  return {
    getItem: (key) => storage.getItem(key),
    setItem(key, value) {
      storage.setItem(key, value);
      if (jar && key === AUTH_STORAGE_KEY) mirror(jar, value, nowSeconds());
    },
    removeItem(key) {
      storage.removeItem(key);
      if (jar && key === AUTH_STORAGE_KEY) mirror(jar, null, nowSeconds());
    },
    syncCookie() {
      if (jar) mirror(jar, storage.getItem(AUTH_STORAGE_KEY), nowSeconds());
    },
  };
}
