import { describe, expect, it } from 'vitest';
import { FakeStorage } from '../../frame/testing/fake-storage';
import type { ProfileLogRow } from './profile';
import {
  BAND_CACHE_PREFIX,
  chooseTier,
  fetchProfile,
  isFirstOfDay,
  requestKey,
  type ProfileRequest,
  type RoastLogLoader,
} from './profile-request';
import { modelLogs } from './testing/model-roasts';

// The user's logs held in memory, newest first, counting what is read.
class MemoryLogs implements RoastLogLoader {
  curveReads = 0;
  constructor(public rows: ProfileLogRow[], private readonly failing = false) {}
  async recentLogs(_userId: string, limit: number) {
    if (this.failing) throw new Error('offline');
    const sorted = [...this.rows].sort((a, b) => Date.parse(b.created_at) - Date.parse(a.created_at));
    return sorted.slice(0, limit).map(({ temperature_data: _t, events: _e, ...meta }) => meta);
  }
  async curves(ids: readonly string[]) {
    this.curveReads++;
    const chosen = this.rows.filter((r) => ids.includes(r.id));
    return chosen.map((r) => ({ id: r.id, temperature_data: r.temperature_data, events: r.events }));
  }
  async countSince(_userId: string, since: Date) {
    if (this.failing) throw new Error('offline');
    return this.rows.filter((r) => Date.parse(r.created_at) >= since.getTime()).length;
  }
}

const request: ProfileRequest = {
  logName: 'Ethiopia Guji 2kg',
  machineName: 'Roaster A',
  machineId: 'm-1',
  chargeWeightG: 2000,
  userId: 'u-1',
};

const meta = (id: string, log_name: string, machine: string, input_amount: number | null): ProfileLogRow => ({
  id,
  log_name,
  machine,
  input_amount,
  created_at: `2026-11-0${id.length}T09:00:00Z`,
});

describe('choosing the roasts to compare with', () => {
  it.each([
    [
      'product when three share name and size',
      ['Ethiopia Guji #1', 'Ethiopia Guji #2', 'Ethiopia Guji (3)', 'Kenya AA'],
      [2000, 2000, 2500, 2000],
      'product',
      3,
    ],
    [
      'machine when only two share the product but three the size',
      ['Ethiopia Guji', 'Ethiopia Guji', 'Kenya', 'Brazil', 'Peru'],
      [2000, 2000, 2000, 500, 500],
      'machine',
      3,
    ],
    [
      'size when fewer than three share the size',
      ['Ethiopia Guji', 'Ethiopia Guji', 'Kenya', 'Brazil', 'Peru'],
      [2000, 2000, 500, 500, 7000],
      'size',
      5,
    ],
    ['none with only two roasts on the machine', ['Ethiopia Guji', 'Kenya'], [2000, 2000], null, 2],
  ])('%s', (_name, names, grams, tier, count) => {
    const rows = names.map((n, i) => meta(`l${i}`, n, 'Roaster A', grams[i]));
    rows.push(meta('other', 'Ethiopia Guji', 'Roaster B', 2000));
    const chosen = chooseTier(rows, request);
    expect(chosen.tier).toBe(tier);
    expect(chosen.logs).toHaveLength(count);
  });

  it('matches the machine by name or id', () => {
    const rows = [meta('a', 'x', 'Roaster A', 2000), meta('b', 'x', 'm-1', 2000), meta('c', 'x', 'm-2', 2000)];
    expect(chooseTier(rows, request).logs.map((r) => r.id)).toEqual(['a', 'b']);
  });

  it('keys a request by user, product, machine and size tier', () => {
    expect(requestKey(request)).toBe('u-1|Ethiopia Guji|Roaster A|1-3kg');
    expect(requestKey({ ...request, machineName: null, chargeWeightG: null })).toBe('u-1|Ethiopia Guji|m-1|unknown');
  });
});

describe('fetching the profile', () => {
  it('builds once, then answers from the cache until a chosen log changes', async () => {
    const logs = new MemoryLogs(modelLogs(12));
    const store = new FakeStorage();
    const first = await fetchProfile(request, logs, store);
    expect(first).toMatchObject({ tier: 'product', have: 12, need: 3, product: 'Ethiopia Guji', loading: false });
    expect(first.profile?.batches).toBe(12);
    expect(first.fcTemp?.n).toBe(12);
    const keys = [...store.items.keys()];
    expect(keys).toHaveLength(1);
    expect(keys[0].startsWith(`${BAND_CACHE_PREFIX}u-1|Ethiopia Guji|Roaster A|1-3kg|product|log-011|12|`)).toBe(true);

    const again = await fetchProfile(request, logs, store);
    expect(logs.curveReads).toBe(1);
    expect(again).toEqual(first);

    logs.rows[3] = { ...logs.rows[3], updated_at: '2026-12-01T00:00:00Z' };
    await fetchProfile(request, logs, store);
    expect(logs.curveReads).toBe(2);
    expect(store.items.size).toBe(2);
  });

  it('reports how many roasts it has while there are too few, and stays empty on failure', async () => {
    const store = new FakeStorage();
    const few = await fetchProfile(request, new MemoryLogs(modelLogs(2)), store);
    expect(few).toMatchObject({ profile: null, tier: null, have: 2, need: 3 });
    const failed = await fetchProfile(request, new MemoryLogs(modelLogs(5), true), store);
    expect(failed).toMatchObject({ profile: null, fcTemp: null, tier: null, have: 0 });
    expect(store.items.size).toBe(0);
  });

  it('tells the day’s first roast from the logs since local midnight', async () => {
    const morning = new Date(2026, 11, 15, 8).toISOString();
    const logs = new MemoryLogs([{ ...meta('a', 'x', 'Roaster A', 1), created_at: morning }]);
    expect(await isFirstOfDay(logs, 'u-1', new Date(2026, 11, 15, 7))).toBe(false);
    expect(await isFirstOfDay(logs, 'u-1', new Date(2026, 11, 16, 7))).toBe(true);
    expect(await isFirstOfDay(new MemoryLogs([], true), 'u-1')).toBeNull();
  });
});
