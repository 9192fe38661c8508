// Roasts saved without the cloud, kept on the device in save order until a synchronisation stores them, and
// the lock that keeps two windows of the page from synchronising the same queue at once.
import type { KeyValueStore } from '../frame/storage';
import { normalizePayload, type RoastLogPayload } from './payload';

export const OFFLINE_QUEUE_KEY = 'offlineRoastingLogs';
export const SYNC_LOCK_KEY = 'offlineSyncLock';
export const SYNC_LOCK_MS = 30_000;

type Parsed = { readable: true; entries: Record<string, unknown>[] } | { readable: false };

function parseQueue(storage: KeyValueStore): Parsed {
  const stored = storage.getItem(OFFLINE_QUEUE_KEY);
  if (stored === null) return { readable: true, entries: [] };
  try {
    const parsed: unknown = JSON.parse(stored);
    return Array.isArray(parsed) ? { readable: true, entries: parsed as Record<string, unknown>[] } : { readable: false };
  } catch {
    return { readable: false };
  }
}

export function readQueue(storage: KeyValueStore): RoastLogPayload[] {
  const parsed = parseQueue(storage);
  return parsed.readable ? parsed.entries.filter((entry) => entry && typeof entry === 'object').map(normalizePayload) : [];
}

export const pendingCount = (storage: KeyValueStore): number => readQueue(storage).length;

// An unreadable queue can never be synchronised; the screen drops it when it opens.
export function discardUnreadableQueue(storage: KeyValueStore): boolean {
  if (parseQueue(storage).readable) return false;
  storage.removeItem(OFFLINE_QUEUE_KEY);
  return true;
}

// The guarded storage drops a write it cannot make, so the write is read back to learn whether it held.
function writeChecked(storage: KeyValueStore, key: string, value: string): boolean {
  storage.setItem(key, value);
  return storage.getItem(key) === value;
}

export function appendToQueue(storage: KeyValueStore, payload: RoastLogPayload): boolean {
  const parsed = parseQueue(storage);
  const entries = parsed.readable ? parsed.entries : [];
  return writeChecked(storage, OFFLINE_QUEUE_KEY, JSON.stringify([...entries, payload]));
}

export function replaceQueue(storage: KeyValueStore, payloads: readonly RoastLogPayload[]): void {
  if (payloads.length === 0) storage.removeItem(OFFLINE_QUEUE_KEY);
  else storage.setItem(OFFLINE_QUEUE_KEY, JSON.stringify(payloads));
}

// What a synchronisation leaves queued: the entries it could not store, then whatever was saved to the queue
// while it was on its way, which a plain rewrite of the queue would drop.
export function settleQueue(storage: KeyValueStore, sent: readonly RoastLogPayload[], failed: readonly RoastLogPayload[]): void {
  const key = (payload: RoastLogPayload) => payload.client_uuid ?? JSON.stringify(payload);
  const sentKeys = new Set(sent.map(key));
  const arrived = readQueue(storage).filter((payload) => !sentKeys.has(key(payload)));
  replaceQueue(storage, [...failed, ...arrived]);
}

// Taken only when no other window holds a lock younger than SYNC_LOCK_MS; a crashed window's lock expires.
export function takeSyncLock(storage: KeyValueStore, nowMs: number): boolean {
  const held = Number(storage.getItem(SYNC_LOCK_KEY));
  if (Number.isFinite(held) && held > 0 && nowMs - held < SYNC_LOCK_MS) return false;
  storage.setItem(SYNC_LOCK_KEY, String(nowMs));
  return true;
}

export const releaseSyncLock = (storage: KeyValueStore): void => storage.removeItem(SYNC_LOCK_KEY);
