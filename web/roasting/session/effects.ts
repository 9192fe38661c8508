// What the session engine needs from the page, passed in so the engine runs the same under tests and in the page:
// time, timers, storage, randomness, the screen wake lock and the connection state of the shared data sources.
import { realTimers, systemClock, type Clock, type KeyValueStore, type Timers } from '../../roaster/effects';
import { guardedLocalStorage, readSession, removeSession, writeSession } from '../../frame/storage';
import { pageBridgeConnected } from '../../roaster/bridge-client';
import { pageSerialConnected } from '../../roaster/page-serial';

export type { Clock, KeyValueStore, Timers } from '../../roaster/effects';

export interface WakeLock {
  request(): void;
  release(): void;
}

// The serial manager and the bridge client own their connections; the engine only asks.
export interface SharedConnections {
  serialConnected(): boolean;
  bridgeConnected(): boolean;
}

export interface SessionEffects {
  clock: Clock;
  timers: Timers;
  local: KeyValueStore;
  session: KeyValueStore;
  // Uniform in [0, 1).
  random: () => number;
  uuid: () => string;
  wakeLock: WakeLock;
  connections: SharedConnections;
  log: (message: string, detail?: unknown) => void;
}

// Session storage through the frame's guards.
export const guardedSessionStorage: KeyValueStore = {
  getItem: (key) => readSession(key) || null,
  setItem: writeSession,
  removeItem: removeSession,
};

const noWakeLock: WakeLock = { request() {}, release() {} };
// The serial manager attaches no source handle of its own, so without these a serial roaster never counts as
// connected: Prepare and Start stay refused and a lost link opens no gap.
const pageConnections: SharedConnections = { serialConnected: pageSerialConnected, bridgeConnected: pageBridgeConnected };

export function pageSessionEffects(overrides: Partial<SessionEffects> = {}): SessionEffects {
  return {
    clock: systemClock,
    timers: realTimers,
    local: guardedLocalStorage,
    session: guardedSessionStorage,
    random: Math.random,
    uuid: () => crypto.randomUUID(),
    wakeLock: noWakeLock,
    connections: pageConnections,
    log: (message, detail) => console.warn(message, detail),
    ...overrides,
  };
}

// A repeating timer on top of one-shot timers; the returned function stops it.
export function every(timers: Timers, ms: number, callback: () => void): () => void {
  let handle = timers.setTimeout(function fire() {
    handle = timers.setTimeout(fire, ms);
    callback();
  }, ms);
  return () => timers.clearTimeout(handle);
}
