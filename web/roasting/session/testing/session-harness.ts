// A session wired to test effects: manual time, in-memory storage that can be made to refuse writes, a wake
// lock that records what it was asked, and connection flags the test sets.
import type { Reading } from '../../../roaster/reading';
import { ManualTime } from '../../../roaster/testing/manual-time';
import type { KeyValueStore, SessionEffects } from '../effects';
import { RoastSession, type RoastSessionOptions, type SessionNotice } from '../roast-session';
import { seededRandom } from './seeded-random';

export class MemoryStore implements KeyValueStore {
  readonly values = new Map<string, string>();
  full = false;

  getItem(key: string): string | null {
    return this.values.get(key) ?? null;
  }

  setItem(key: string, value: string): void {
    if (this.full) throw new Error('QuotaExceededError');
    this.values.set(key, value);
  }

  removeItem(key: string): void {
    this.values.delete(key);
  }

  json<T>(key: string): T | null {
    const text = this.values.get(key);
    return text ? (JSON.parse(text) as T) : null;
  }
}

export interface Harness {
  time: ManualTime;
  local: MemoryStore;
  session: MemoryStore;
  wakeLock: string[];
  notices: SessionNotice[];
  logs: string[];
  serial: { connected: boolean };
  effects: SessionEffects;
  engine: RoastSession;
}

export function createHarness(options: RoastSessionOptions = {}, stores?: { local?: MemoryStore; session?: MemoryStore }): Harness {
  const time = new ManualTime();
  const local = stores?.local ?? new MemoryStore();
  const session = stores?.session ?? new MemoryStore();
  const wakeLock: string[] = [];
  const notices: SessionNotice[] = [];
  const logs: string[] = [];
  const serial = { connected: false };
  let uuids = 0;
  const effects: SessionEffects = {
    clock: time,
    timers: time,
    local,
    session,
    random: seededRandom(7),
    uuid: () => `00000000-0000-4000-8000-${String(++uuids).padStart(12, '0')}`,
    wakeLock: { request: () => wakeLock.push('request'), release: () => wakeLock.push('release') },
    connections: { serialConnected: () => serial.connected, bridgeConnected: () => false },
    log: (message) => logs.push(message),
  };
  const engine = new RoastSession(effects, { notify: (n) => notices.push(n), ...options });
  return { time, local, session, wakeLock, notices, logs, serial, effects, engine };
}

export function reading(bt: number, et: number, extra: Partial<Reading> = {}): Reading {
  return { bt, et, btRor: 0, etRor: 0, timestamp: 0, ...extra };
}
