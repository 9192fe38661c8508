// The automatic roast name and the daily batch counter behind it. The counter is local to the device: it numbers
// the saves of one calendar day, offline ones included.
import type { KeyValueStore } from '../frame/storage';
import { localDate } from '../inventory/quantities';

export const BATCH_COUNTER_KEY = 'roasting_batch_counter';
export const DEFAULT_LOG_NAME = '새 로스팅';

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

function storedCounter(storage: KeyValueStore): { date: string; count: number } | null {
  try {
    const parsed = JSON.parse(storage.getItem(BATCH_COUNTER_KEY) ?? 'null') as { date?: unknown; count?: unknown } | null;
    if (!parsed || typeof parsed.date !== 'string' || typeof parsed.count !== 'number') return null;
    return { date: parsed.date, count: parsed.count };
  } catch {
    return null;
  }
}

export function currentBatchNumber(storage: KeyValueStore, now: Date): number {
  const counter = storedCounter(storage);
  return counter && counter.date === localDate(now) ? counter.count : 1;
}

export function advanceBatchCounter(storage: KeyValueStore, now: Date): void {
  const next = currentBatchNumber(storage, now) + 1;
  storage.setItem(BATCH_COUNTER_KEY, JSON.stringify({ date: localDate(now), count: next }));
}

export function autoLogName(now: Date, batchNumber: number): string {
  const stamp = `${now.getFullYear()}${pad(now.getMonth() + 1)}${pad(now.getDate())}${pad(now.getHours())}${pad(now.getMinutes())}`;
  return `#${stamp}${pad(batchNumber, 4)}`;
}

export function logNameFor(typed: string, storage: KeyValueStore, now: Date): string {
  const trimmed = typed.trim();
  if (trimmed !== '' && trimmed !== DEFAULT_LOG_NAME) return trimmed;
  return autoLogName(now, currentBatchNumber(storage, now));
}
