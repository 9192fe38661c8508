// Keep-me-logged-in: a user who chose not to stay signed in is signed out when the application was not running
// for 90 seconds or more. Pages prove they are alive with a heartbeat in local storage.
import type { KeyValueStore } from './storage';

export const HEARTBEAT_KEY = 'sessionHeartbeat';
export const PERSIST_KEY = 'persistSession';
export const REMEMBER_LOGIN_KEY = 'rememberLogin';
export const SAVED_EMAIL_KEY = 'savedEmail';
export const OBSOLETE_PASSWORD_KEY = 'savedPassword';
export const STALE_AFTER_MS = 90_000;
export const HEARTBEAT_EVERY_MS = 20_000;

// Reads the previous heartbeat, writes a fresh one, and answers whether the session must end.
export function sessionMustEnd(storage: KeyValueStore, nowMs: number): boolean {
  const previous = Number(storage.getItem(HEARTBEAT_KEY) ?? 0) || 0;
  const persist = storage.getItem(PERSIST_KEY);
  storage.setItem(HEARTBEAT_KEY, String(nowMs));
  if (persist !== 'false') return false;
  return previous === 0 || nowMs - previous >= STALE_AFTER_MS;
}

export interface HeartbeatEnv {
  storage: KeyValueStore;
  now(): number;
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
  // Registers `beat` for "the page is hidden or unloaded"; answers the removal.
  onLeave(beat: () => void): () => void;
}

export function startHeartbeat(env: HeartbeatEnv): () => void {
  const beat = () => env.storage.setItem(HEARTBEAT_KEY, String(env.now()));
  const timer = env.setInterval(beat, HEARTBEAT_EVERY_MS);
  const stopLeave = env.onLeave(beat);
  return () => {
    env.clearInterval(timer);
    stopLeave();
  };
}

// What the sign-in screen stores after a successful sign-in.
export function rememberSignIn(
  storage: KeyValueStore,
  choice: { email: string; rememberEmail: boolean; keepLoggedIn: boolean },
  nowMs: number,
): void {
  if (choice.rememberEmail) storage.setItem(SAVED_EMAIL_KEY, choice.email);
  else storage.removeItem(SAVED_EMAIL_KEY);
  storage.setItem(REMEMBER_LOGIN_KEY, String(choice.keepLoggedIn));
  storage.setItem(PERSIST_KEY, choice.keepLoggedIn ? 'true' : 'false');
  storage.setItem(HEARTBEAT_KEY, String(nowMs));
}
