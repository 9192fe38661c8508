// The session-storage mirrors that let a reload of the page continue where it was: the live temperatures, the
// rates of rise with their trends, and the pre-roast history. Written by the session, read once when it starts.
import type { PreRoastHistoryEntry } from '../types';
import type { KeyValueStore } from './effects';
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
  history: PreRoastHistoryEntry[] | null;
}

// Readings only note what changed; `flush` writes it, once per tick, so a fast source does not turn every
// reading into storage writes.
export class SessionMirrors {
  private pending: { temps?: { bt: number; et: number }; ror?: RorRecord; history?: readonly PreRoastHistoryEntry[] } = {};

  constructor(private readonly store: KeyValueStore) {}

  noteTemperatures(bt: number, et: number): void {
    this.pending.temps = { bt, et };
  }

  noteRor(record: RorRecord): void {
    this.pending.ror = record;
  }

  noteHistory(entries: readonly PreRoastHistoryEntry[]): void {
    this.pending.history = entries;
  }

  flush(): void {
    const { temps, ror, history } = this.pending;
    this.pending = {};
    if (history) this.store.setItem(PRE_ROAST_HISTORY_KEY, JSON.stringify(history));
    if (temps) this.store.setItem(LIVE_TEMPS_KEY, JSON.stringify(temps));
    if (ror) this.store.setItem(ROR_DATA_KEY, JSON.stringify(ror));
  }

  read(): StoredMirrors {
    const history = parse<PreRoastHistoryEntry[]>(this.store.getItem(PRE_ROAST_HISTORY_KEY));
    return {
      temps: parse<{ bt?: unknown; et?: unknown }>(this.store.getItem(LIVE_TEMPS_KEY)),
      ror: parse<Record<string, unknown>>(this.store.getItem(ROR_DATA_KEY)),
      history: Array.isArray(history) ? history : null,
    };
  }

  remove(): void {
    this.pending = {};
    for (const key of [PRE_ROAST_HISTORY_KEY, LIVE_TEMPS_KEY, ROR_DATA_KEY]) this.store.removeItem(key);
  }
}
