import { describe, expect, it } from 'vitest';
import type { RoastSample } from '../../roasting/types';
import { recordedCloud } from '../testing/recorded-cloud';
import { atRoundedSeconds, compareAxisEnd, compareSeries, COMPARE_PALETTE, loadComparedLogs, type ComparedLog } from './compare-series';

const sample = (time: number, bt: number): RoastSample =>
  ({ time, bt, et: bt + 20, btRor: 10, etRor: 12, power: null, airflow: null, drumSpeed: null, gas: null, timestamp: '' }) as unknown as RoastSample;

const log = (id: string, elapsedTime: number, samples: RoastSample[] = [], events: ComparedLog['events'] = []): ComparedLog => ({
  id, name: id, samples, events, elapsedTime,
});

describe('compare axis', () => {
  it.each([
    [[log('a', 30)], 60],
    [[log('a', 300), log('b', 600.4), log('c', 450)], 600],
    [[log('a', 0, [sample(0, 200), sample(90.6, 150)])], 91],
    [[log('a', 100, [], [{ time: 130, label: 'Drop', color: '#8b5cf6' }])], 130],
    [[], 60],
  ])('%# ends at the longest roast, never below a minute', (logs, end) => {
    expect(compareAxisEnd(logs)).toBe(end);
  });

  it('places values at their rounded second, the later of two in one second winning', () => {
    expect(atRoundedSeconds([sample(0.4, 200), sample(1.2, 190), sample(1.4, 185), sample(3.6, 170), sample(9, 1)], 4, (s) => s.bt))
      .toEqual([200, 185, null, null, 170]);
  });

  it('colours the logs in selection order and rounds event markers', () => {
    const { end, series } = compareSeries([
      log('x', 120, [sample(0, 200)], [{ time: 60.6, label: 'First Crack', color: '#f59e0b' }]),
      log('y', 60),
    ]);
    expect(end).toBe(120);
    expect(series.map((s) => [s.id, s.color, s.bt.length])).toEqual([['x', COMPARE_PALETTE[0], 121], ['y', COMPARE_PALETTE[1], 121]]);
    expect(series[0].markers).toEqual([{ x: 61, color: '#f59e0b', label: 'First Crack' }]);
    expect(series[0].et[0]).toBe(220);
  });
});

describe('reading the compared logs', () => {
  it('reads the user\'s rows by id and answers them in selection order, leaving out any not found', async () => {
    const { client, requests } = recordedCloud(() => ({
      status: 200,
      body: [
        { id: 'b', log_name: '', bean_name: '케냐', temperature_data: null, events: null, elapsed_time: 600 },
        { id: 'a', log_name: 'A', bean_name: '', temperature_data: [], events: [], elapsed_time: '300' },
      ],
    }));
    const logs = await loadComparedLogs(client, 'user-1', ['a', 'missing', 'b']);
    expect(logs.map((l) => [l.id, l.name, l.elapsedTime])).toEqual([['a', 'A', 300], ['b', '케냐', 600]]);
    expect(requests[0].query).toEqual(expect.arrayContaining([['user_id', 'eq.user-1'], ['id', 'in.(a,missing,b)']]));
  });
});
