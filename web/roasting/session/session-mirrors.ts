// The session-storage mirrors that let a reload of the page continue where it was: the live temperatures, the
// rates of rise with their trends, and the pre-roast history. Written by the session, read once when it starts.
import type { KeyValueStore } from './effects';
import type { HistoryEntry } from './pre-roast-history';
import type { RorRecord } from './ror-tracker';

export const LIVE_TEMPS_KEY = 'liveTemps';
export const ROR_DATA_KEY = 'rorData';
export const PRE_ROAST_HISTORY_KEY = 'preRoastHistory';

function parse<T>(text: string | null): T | null {
  if (!text) return null;
  try {
    return JSON.parse(text) as T;
  } catch {
    return null;
  }
}

export interface StoredMirrors {
  temps: { bt?: unknown; et?: unknown } | null;
  ror: Record<string, unknown> | null;
  history: HistoryEntry[] | null;
}

export class SessionMirrors {
  constructor(private readonly store: KeyValueStore) {}

  writeTemperatures(bt: number, et: number): void {
    this.store.setItem(LIVE_TEMPS_KEY, JSON.stringify({ bt, et }));
  }

  writeRor(record: RorRecord): void {
    this.store.setItem(ROR_DATA_KEY, JSON.stringify(record));
  }

  writeHistory(entries: readonly HistoryEntry[], record: RorRecord): void {
    this.store.setItem(PRE_ROAST_HISTORY_KEY, JSON.stringify(entries));
    this.writeRor(record);
  }

  read(): StoredMirrors {
    const history = parse<HistoryEntry[]>(this.store.getItem(PRE_ROAST_HISTORY_KEY));
    return {
      temps: parse<{ bt?: unknown; et?: unknown }>(this.store.getItem(LIVE_TEMPS_KEY)),
      ror: parse<Record<string, unknown>>(this.store.getItem(ROR_DATA_KEY)),
      history: Array.isArray(history) ? history : null,
    };
  }

  remove(): void {
    for (const key of [PRE_ROAST_HISTORY_KEY, LIVE_TEMPS_KEY, ROR_DATA_KEY]) this.store.removeItem(key);
  }
}
