// The roast session's effects in the page: window timers and clock, the frame's guarded storage, random UUIDs,
// and the connection state of the page's serial manager and bridge client.
import { guardedLocalStorage, readSession, removeSession, writeSession } from '../../frame/storage';
import { realTimers, systemClock, type KeyValueStore } from '../../roaster/effects';
import { pageBridgeConnected } from '../../roaster/page-bridge';
import { pageSerialConnected } from '../../roaster/page-serial';
import type { SessionEffects, SharedConnections, WakeLock } from '../../roasting/session/effects';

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
