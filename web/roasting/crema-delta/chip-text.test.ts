import { describe, expect, it } from 'vitest';
import { chipText } from './chip-text';
import type { CremaDeltaResult } from './engine';

const result = (r: Partial<CremaDeltaResult>): CremaDeltaResult => ({
  etr: 8,
  btr: 3,
  p: 8,
  delta: 5,
  driver: 'ET',
  status: 'accumulation',
  color: 'rgb(235,77,30)',
  sinceSec: 12,
  ...r,
});

describe('status chip', () => {
  it.each([
    ['no roaster connected', { connected: false, charged: false }],
    ['a roaster, no Charge yet', { connected: true, charged: false }],
    // A roaster lost mid-roast: the last result describes no live roast any more.
    ['Charge, roaster gone', { connected: false, charged: true }],
  ])('claims no state with %s, whatever the engine last said', (_case, roast) => {
    for (const r of [null, result({ status: 'normal', p: 0.2, delta: 0.1, color: 'rgb(34,197,94)' }), result({})]) {
      expect(chipText(r, roast)).toEqual({
        dotColor: 'transparent', labelKey: null, stallSuffix: '', snowflake: false, intensity: '', delta: '', hover: 'Crema-Δ',
      });
    }
  });

  it('takes its state from the engine on a connected roast after Charge', () => {
    expect(chipText(result({}), { connected: true, charged: true }).labelKey).toBe('cremaDelta.accumulation');
  });

  it('shows a green dot and the plain name before the first result', () => {
    expect(chipText(null)).toMatchObject({ dotColor: '#22c55e', hover: 'Crema-Δ', intensity: '', delta: '' });
  });

  it.each([
    [{}, 'cremaDelta.accumulation', '', 'P 8', ' · Δ+5.0'],
    [{ status: 'stall', color: '#9ca3af', p: -2, etr: -2, btr: 0.5, delta: -2.5 }, 'cremaDelta.stall', ' · 12s', 'P −2', ' · Δ−2.5'],
    [{ status: 'stall', sinceSec: 0, p: -0.4, delta: -0.04 }, 'cremaDelta.stall', '', 'P 0', ' · Δ+0.0'],
    [{ status: 'reaccel', p: 12.6, delta: -3.25 }, 'cremaDelta.reaccel', '', 'P 13', ' · Δ−3.3'],
  ] as const)('%j', (r, labelKey, stallSuffix, intensity, delta) => {
    const snowflake = labelKey === 'cremaDelta.stall';
    expect(chipText(result(r))).toMatchObject({ labelKey, stallSuffix, intensity, delta, snowflake });
  });

  it('lists the rates on hover', () => {
    expect(chipText(result({ p: 8.04, etr: 8.04, btr: 2.96 })).hover).toBe('P 8.0 · ETr 8.0 · BTr 3.0 (°C/min)');
  });
});
