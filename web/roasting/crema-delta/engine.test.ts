import { describe, expect, it } from 'vitest';
import { DEFAULT_CREMA_DELTA_CONFIG } from './config';
import { CremaDeltaEngine, type CremaDeltaResult } from './engine';
import { intensityColor, STALL_COLOR } from './intensity-color';

// Feeds straight lines at 2 readings a second: ET and BT rates in °C/min from `from` to `to` seconds.
function ramp(
  engine: CremaDeltaEngine,
  from: number,
  to: number,
  start: { et: number; bt: number },
  etRate: number,
  btRate: number,
) {
  let last: CremaDeltaResult | null = null;
  let firstAway: number | null = null;
  for (let t = from; t <= to; t += 0.5) {
    const dt = (t - from) / 60;
    engine.push(t * 1000, start.et + etRate * dt, start.bt + btRate * dt);
    if (!Number.isInteger(t)) continue;
    last = engine.compute(t * 1000);
    if (last.status !== 'normal' && firstAway === null) firstAway = t;
  }
  const end = (to - from) / 60;
  return { result: last!, firstAway, end: { et: start.et + etRate * end, bt: start.bt + btRate * end } };
}

describe('cremaDelta engine', () => {
  it('reads flat temperatures as normal and green', () => {
    const { result } = ramp(new CremaDeltaEngine(), 0, 60, { et: 220, bt: 180 }, 0.4, -0.3);
    expect(result.status).toBe('normal');
    expect(result.sinceSec).toBe(0);
    expect(result.color).toBe(intensityColor(result.p, DEFAULT_CREMA_DELTA_CONFIG.colorStopsCpm));
    expect(result.p).toBeLessThan(1);
  });

  it('reads ET rising at 8 and BT at 3 as heat build-up with Δ +5', () => {
    const { result, firstAway } = ramp(new CremaDeltaEngine(), 0, 90, { et: 200, bt: 150 }, 8, 3);
    expect(result.status).toBe('accumulation');
    expect(result.driver).toBe('ET');
    expect(result.etr).toBeCloseTo(8, 1);
    expect(result.btr).toBeCloseTo(3, 1);
    expect(result.delta).toBeCloseTo(5, 1);
    expect(firstAway).toBeLessThan(10);
    expect(result.sinceSec).toBe(90 - firstAway!);
  });

  it('sees a stall after the BT rate peaked, counting from when it left normal, then the re-acceleration', () => {
    const engine = new CremaDeltaEngine();
    // BT climbs at 20 while ET follows at 10: BT drives (re-acceleration) from the start.
    const climb = ramp(engine, 0, 120, { et: 200, bt: 100 }, 10, 20);
    expect(climb.result.status).toBe('reaccel');
    const flat = ramp(engine, 120, 240, climb.end, -2, 0.5);
    expect(flat.result.status).toBe('stall');
    expect(flat.result.color).toBe(STALL_COLOR);
    expect(flat.firstAway).toBe(120);
    expect(flat.result.sinceSec).toBe(240 - climb.firstAway!);
    expect(flat.result.btr).toBeCloseTo(0.5, 1);
    expect(flat.result.etr).toBeCloseTo(-2, 1);
    const again = ramp(engine, 240, 300, flat.end, 2, 6);
    expect(again.result.status).toBe('reaccel');
    expect(again.result.driver).toBe('BT');
  });

  it('ignores a single 50 °C spike inside the median window', () => {
    const engine = new CremaDeltaEngine();
    for (let t = 0; t <= 45; t += 0.5) engine.push(t * 1000, 220, t === 40 ? 230 : 180);
    const spiked = engine.compute(45_000);
    const clean = new CremaDeltaEngine();
    for (let t = 0; t <= 45; t += 0.5) clean.push(t * 1000, 220, 180);
    expect(spiked).toEqual(clean.compute(45_000));
  });

  it('skips readings that are not finite and starts over after reset', () => {
    const engine = new CremaDeltaEngine();
    ramp(engine, 0, 60, { et: 200, bt: 150 }, 8, 3);
    engine.push(60_500, Number.NaN, 151);
    engine.push(60_500, 200, Number.POSITIVE_INFINITY);
    expect(engine.compute(60_000).status).toBe('accumulation');
    engine.reset();
    expect(engine.compute(61_000)).toMatchObject({ etr: 0, btr: 0, status: 'normal', sinceSec: 0 });
  });

  it('applies edited parameters at once', () => {
    const engine = new CremaDeltaEngine();
    ramp(engine, 0, 60, { et: 200, bt: 150 }, 8, 3);
    engine.setConfig({ ...DEFAULT_CREMA_DELTA_CONFIG, deadbandCpm: 10 });
    expect(engine.compute(60_000).status).toBe('normal');
  });

  it('forgets data older than two minutes', () => {
    const engine = new CremaDeltaEngine({ ...DEFAULT_CREMA_DELTA_CONFIG, rorWinSec: 600 });
    for (let t = 0; t <= 300; t++) engine.push(t * 1000, 200, t < 150 ? 100 + t : 250);
    // A regression over the whole five minutes would still see the early climb.
    expect(Math.abs(engine.compute(300_000).btr)).toBeLessThan(0.05);
  });
});

describe('intensity colour', () => {
  it.each([
    [0, 'rgb(34,197,94)'],
    [-3, 'rgb(34,197,94)'],
    [1.25, 'rgb(134,188,51)'],
    [2.5, 'rgb(234,179,8)'],
    [6, 'rgb(249,115,22)'],
    [8, 'rgb(235,77,30)'],
    [10, 'rgb(220,38,38)'],
    [40, 'rgb(220,38,38)'],
  ])('p %d is %s', (p, color) => expect(intensityColor(p, [2.5, 6, 10])).toBe(color));
});
