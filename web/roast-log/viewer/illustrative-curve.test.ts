import { describe, expect, it } from 'vitest';
import { illustrativeCurve } from './illustrative-curve';

describe('illustrative curve', () => {
  it('charge 190 °C, drop 210 °C, 600 s: a point every 5 s rising from 190 to about 210', () => {
    const curve = illustrativeCurve(190, 210, 600);
    expect(curve).toHaveLength(121);
    expect(curve.map((p) => p.time).slice(0, 3)).toEqual([0, 5, 10]);
    expect(curve.at(-1)?.time).toBe(600);
    expect(curve[0]).toEqual({
      time: 0, bt: 190, et: 210, btRor: 15, etRor: 17, power: 70, airflow: 50, drumSpeed: 55, gas: null, timestamp: '',
    });
    // t = 300: r = 0.5
    expect(curve[60]).toMatchObject({ time: 300, bt: 199.2, et: 218.1, btRor: 11.9, etRor: 14.6, power: 60.4, airflow: 65 });
    // t = 600: 210 + 3 sin(12)
    expect(curve[120]).toMatchObject({ bt: 208.4, airflow: 80 });
    for (const p of curve) {
      expect(p.bt).toBeGreaterThanOrEqual(187);
      expect(p.bt).toBeLessThanOrEqual(213);
      expect(p.et - p.bt).toBeGreaterThanOrEqual(17.8);
      expect(p.et - p.bt).toBeLessThanOrEqual(22.2);
    }
  });

  it.each([
    ['nothing given', [undefined, undefined, undefined]],
    ['zeros, as a log without samples stores them', [0, 0, 0]],
    ['nulls', [null, null, null]],
  ] as const)('defaults 180 °C to 215 °C over 720 s: %s', (_case, [a, b, l]) => {
    const curve = illustrativeCurve(a, b, l);
    expect(curve).toHaveLength(145);
    expect(curve[0].bt).toBe(180);
    expect(curve.at(-1)).toMatchObject({ time: 720, bt: Math.round((215 + 3 * Math.sin(720 / 50)) * 10) / 10 });
  });

  it('a total that is not a multiple of 5 ends at the last step inside it', () => {
    expect(illustrativeCurve(190, 210, 603).at(-1)?.time).toBe(600);
  });
});
