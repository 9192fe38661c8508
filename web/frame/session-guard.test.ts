import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  HEARTBEAT_KEY,
  PERSIST_KEY,
  rememberSignIn,
  sessionMustEnd,
  startHeartbeat,
} from './session-guard';
import type { KeyValueStore } from './storage';

function memory(initial: Record<string, string> = {}): KeyValueStore & { items: Map<string, string> } {
  const items = new Map(Object.entries(initial));
  return { items, getItem: (k) => items.get(k) ?? null, setItem: (k, v) => void items.set(k, v), removeItem: (k) => void items.delete(k) };
}

const NOW = 1_800_000_000_000;

describe('start-up check', () => {
  it.each([
    ['persist absent, old heartbeat', {}, NOW - 600_000, false],
    ['persist true, old heartbeat', { [PERSIST_KEY]: 'true' }, NOW - 600_000, false],
    ['persist false, heartbeat 89 s old', { [PERSIST_KEY]: 'false' }, NOW - 89_999, false],
    ['persist false, heartbeat exactly 90 s old', { [PERSIST_KEY]: 'false' }, NOW - 90_000, true],
    ['persist false, closed for two minutes', { [PERSIST_KEY]: 'false' }, NOW - 120_000, true],
    ['persist false, no heartbeat', { [PERSIST_KEY]: 'false' }, null, true],
  ])('%s → sign out %j', (_what, initial, heartbeat, end) => {
    const storage = memory({ ...initial, ...(heartbeat === null ? {} : { [HEARTBEAT_KEY]: String(heartbeat) }) });
    expect(sessionMustEnd(storage, NOW)).toBe(end);
    expect(storage.items.get(HEARTBEAT_KEY)).toBe(String(NOW));
  });
});

describe('heartbeat', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('beats every 20 s and when the page is left, until stopped', () => {
    const storage = memory();
    let leave: (() => void) | null = null;
    const stop = startHeartbeat({
      storage,
      now: () => Date.now(),
      setInterval: (run, ms) => setInterval(run, ms),
      clearInterval: (h) => clearInterval(h as number),
      onLeave: (beat) => {
        leave = beat;
        return () => (leave = null);
      },
    });
    const start = Date.now();
    vi.advanceTimersByTime(19_999);
    expect(storage.items.get(HEARTBEAT_KEY)).toBeUndefined();
    vi.advanceTimersByTime(1);
    expect(storage.items.get(HEARTBEAT_KEY)).toBe(String(start + 20_000));
    vi.advanceTimersByTime(5_000);
    leave!();
    expect(storage.items.get(HEARTBEAT_KEY)).toBe(String(start + 25_000));
    stop();
    expect(leave).toBeNull();
    vi.advanceTimersByTime(60_000);
    expect(storage.items.get(HEARTBEAT_KEY)).toBe(String(start + 25_000));
  });
});

describe('after a successful sign-in', () => {
  it.each([
    [{ rememberEmail: true, keepLoggedIn: true }, 'a@test.local', 'true'],
    [{ rememberEmail: false, keepLoggedIn: false }, undefined, 'false'],
  ])('%j', (choice, savedEmail, persist) => {
    const storage = memory({ savedEmail: 'old@test.local' });
    rememberSignIn(storage, { email: 'a@test.local', ...choice }, NOW);
    expect(storage.items.get('savedEmail')).toBe(savedEmail);
    expect(storage.items.get('rememberLogin')).toBe(persist);
    expect(storage.items.get(PERSIST_KEY)).toBe(persist);
    expect(storage.items.get(HEARTBEAT_KEY)).toBe(String(NOW));
  });
});
