// @vitest-environment jsdom
import { renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { BatchListSource, HistoryLog } from './batch-lists';
import { coffeeEntry } from './testing/entries';
import { useBatchLists } from './use-batch-lists';

const log = (elapsed: number): HistoryLog => ({ first_crack_time: null, input_temp: null, elapsed_time: elapsed });

describe('useBatchLists', () => {
  it('keeps a failed list empty and shows only the current coffee’s history', async () => {
    let releaseSlow: (logs: HistoryLog[]) => void = () => {};
    const source: BatchListSource = {
      coffees: async () => [coffeeEntry({ id: 'c1' })],
      lots: () => Promise.reject(new Error('offline')),
      history: (id) => (id === 'slow' ? new Promise((done) => (releaseSlow = done)) : Promise.resolve([log(600)])),
    };
    const { result, rerender } = renderHook(({ coffeeId }) => useBatchLists(source, coffeeId), {
      initialProps: { coffeeId: 'slow' as string | null },
    });
    await waitFor(() => expect(result.current.loaded).toBe(true));
    expect(result.current.coffees.map((c) => c.id)).toEqual(['c1']);
    expect(result.current.lots).toEqual([]);

    rerender({ coffeeId: 'c1' });
    await waitFor(() => expect(result.current.history).toEqual([log(600)]));
    // The earlier coffee's answer arrives late and must not replace it.
    releaseSlow([log(1)]);
    await new Promise((done) => setTimeout(done, 0));
    expect(result.current.history).toEqual([log(600)]);
    rerender({ coffeeId: null });
    expect(result.current.history).toEqual([]);
  });
});
