// The rolling record of temperatures kept while the roaster is only watched: two minutes by time, its RoR, and
// the curve it becomes (times relative to a chosen origin, negative before it).
import type { PreRoastHistoryEntry, RoastSample } from '../types';
import { lastAtOrBefore, ratePerMinute } from './rate-of-rise';
import { PRE_ROAST_HISTORY_DURATION_MS } from './settings';

export class PreRoastHistory {
  private entries: PreRoastHistoryEntry[] = [];

  get all(): readonly PreRoastHistoryEntry[] {
    return this.entries;
  }

  get newest(): PreRoastHistoryEntry | undefined {
    return this.entries[this.entries.length - 1];
  }

  replace(entries: readonly PreRoastHistoryEntry[]): void {
    this.entries = entries.filter(isEntry).sort((a, b) => a.time - b.time);
  }

  clear(): void {
    this.entries = [];
  }

  add(now: number, bt: number, et: number): void {
    const last = this.newest;
    if (!last || last.bt !== bt || last.et !== et) {
      // A clock that steps back must not unsort the history.
      this.entries.push({ time: Math.max(now, last?.time ?? now), bt, et });
    }
    const oldest = now - PRE_ROAST_HISTORY_DURATION_MS;
    const firstKept = this.entries.findIndex((e) => e.time >= oldest);
    if (firstKept !== 0) this.entries.splice(0, firstKept < 0 ? this.entries.length : firstKept);
  }

  // BT and ET RoR against the entry closest to `rorInterval` seconds ago, or null when none qualifies.
  ror(now: number, bt: number, et: number, rorInterval: number): { bt: number; et: number } | null {
    if (this.entries.length < 2) return null;
    const index = lastAtOrBefore(this.entries.length, (i) => this.entries[i].time, now - rorInterval * 1000);
    if (index < 0) return null;
    const past = this.entries[index];
    const seconds = (now - past.time) / 1000;
    if (!(seconds > 0)) return null;
    return { bt: ratePerMinute(bt, past.bt, seconds), et: ratePerMinute(et, past.et, seconds) };
  }

  // The history as curve samples with times relative to `origin` (wall-clock ms).
  toSamples(origin: number): RoastSample[] {
    return this.entries.map((e) => historySample(e, origin));
  }
}

function historySample(entry: PreRoastHistoryEntry, origin: number): RoastSample {
  return {
    time: (entry.time - origin) / 1000,
    bt: entry.bt,
    et: entry.et,
    btRor: 0,
    etRor: 0,
    power: null,
    airflow: null,
    drumSpeed: null,
    gas: null,
    timestamp: new Date(entry.time).toISOString(),
  };
}

function isEntry(value: unknown): value is PreRoastHistoryEntry {
  const e = value as PreRoastHistoryEntry;
  return !!e && [e.time, e.bt, e.et].every((n) => typeof n === 'number' && Number.isFinite(n));
}
