import { describe, expect, it } from 'vitest';
import type { PostgrestError } from '@supabase/supabase-js';
import { createMachineList } from './machine-list';
import type { MachineRow } from './machine-record';
import type { LoadResult } from './machine-store';

const row = (id: string, name = id) => ({ id, name }) as MachineRow;
const failure: LoadResult = { ok: false, error: { message: 'down', code: '08006' } as PostgrestError };

// Loads that finish when the test says so, in any order.
function manualSource() {
  const pending: Array<(result: LoadResult) => void> = [];
  const logged: string[] = [];
  return {
    pending,
    logged,
    source: {
      load: () => new Promise<LoadResult>((resolve) => pending.push(resolve)),
      logLoadError: (message: string) => logged.push(message),
    },
  };
}

describe('createMachineList', () => {
  it('loads, then keeps the rows when a later load fails', async () => {
    const { pending, logged, source } = manualSource();
    const list = createMachineList(source);
    let notified = 0;
    list.subscribe(() => (notified += 1));
    const first = list.reload();
    expect(list.getSnapshot().loading).toBe(true);
    pending[0]({ ok: true, rows: [row('b'), row('a')] });
    await first;
    const second = list.reload();
    pending[1](failure);
    await second;
    expect(list.getSnapshot()).toEqual({ rows: [row('b'), row('a')], loading: false });
    expect(logged).toEqual(['down']);
    expect(notified).toBe(4);
  });

  it('drops a load that a newer one overtook', async () => {
    const { pending, source } = manualSource();
    const list = createMachineList(source);
    const older = list.reload();
    const newer = list.reload();
    pending[1]({ ok: true, rows: [row('new')] });
    pending[0]({ ok: true, rows: [row('old')] });
    await Promise.all([older, newer]);
    expect(list.getSnapshot().rows).toEqual([row('new')]);
  });

  it('puts a new machine first, replaces an edited one and drops a deleted one', () => {
    const list = createMachineList(manualSource().source);
    list.added(row('a'));
    list.added(row('b'));
    list.updated(row('a', 'renamed'));
    expect(list.getSnapshot().rows).toEqual([row('b'), row('a', 'renamed')]);
    list.removed('b');
    list.removed('missing');
    expect(list.getSnapshot().rows).toEqual([row('a', 'renamed')]);
  });
});
