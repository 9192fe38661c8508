import { describe, expect, it } from 'vitest';

import type { RoastSession, SourceHandle } from './roast-session';
import { createHarness, reading, type Harness } from './testing/session-harness';

// One reading every `stepMs`; `bt(i)` gives the i-th BT.
async function watch(h: Harness, source: SourceHandle, count: number, stepMs: number, bt: (i: number) => number) {
  for (let i = 0; i < count; i++) {
    if (i > 0) await h.time.advance(stepMs);
    source.push(reading(bt(i), 200));
  }
}

const times = (engine: RoastSession) => engine.getSnapshot().curve.map((s) => s.time);

describe('pre-roast history', () => {
  it('while monitoring, the curve is the last two minutes ending at 0; unchanged readings add nothing', async () => {
    const h = createHarness();
    const source = h.engine.attach('phidget');
    h.engine.prepare();
    await watch(h, source, 150, 1000, (i) => 150 + (i % 10));
    source.push(reading(150 + (149 % 10), 200));
    const curve = h.engine.getSnapshot().curve;
    expect(curve.at(-1)?.time).toBe(0);
    expect(curve[0].time).toBe(-120);
    expect(curve).toHaveLength(121);
    expect(curve.every((s) => s.btRor === 0 && s.gas === null)).toBe(true);
    await h.time.advance(1000);
    expect(h.session.json<unknown[]>('preRoastHistory')).toHaveLength(121);
    h.engine.dispose();
  });

  it('gives the RoR against the entry closest to the look-back instant, without smoothing', async () => {
    const h = createHarness();
    const source = h.engine.attach('phidget');
    // 1 °C per second, so exactly 60 °C per minute once 60 s of history exist.
    await watch(h, source, 61, 1000, (i) => 100 + i);
    expect(h.engine.getSnapshot().btRor).toBe(60);
    await h.time.advance(1000);
    expect(h.session.json<{ btRor: number; btRorTrend: string }>('rorData')).toMatchObject({ btRor: 60, btRorTrend: 'rising' });
    h.engine.dispose();
  });

  it('seeds the first RoR after Charge from the history sample closest to 60 s before', async () => {
    const h = createHarness();
    const source = h.engine.attach('phidget');
    // A curving rise: picking any other history sample gives a different rate.
    const bt = (i: number) => 100 + 0.004 * (2 * i) ** 2;
    await watch(h, source, 61, 2000, bt);
    h.engine.prepare();
    h.engine.charge();
    await h.time.advance(500);
    // First tick at r = 0.5 s looks back to −59.5 s; the sample at −60 s (i = 30) is the closest at or before it.
    const expected = ((bt(60) - bt(30)) / 60.5) * 60;
    const view = h.engine.getSnapshot();
    expect(view.btRor).toBeCloseTo(expected, 9);
    expect(view.curve.at(-1)).toMatchObject({ time: 0.5, bt: bt(60) });
    expect(view.curve.at(-1)?.btRor).toBeCloseTo(expected, 9);
    h.engine.dispose();
  });

  it('Start then Charge 40 s later drops the 40 s and keeps the history up to the moment of Start', async () => {
    const h = createHarness();
    const source = h.engine.attach('phidget');
    await watch(h, source, 30, 1000, (i) => 150 + i * 0.5);
    h.engine.start();
    expect(times(h.engine).at(-1)).toBe(0);
    for (let i = 0; i < 80; i++) {
      await h.time.advance(500);
      source.push(reading(165 + i * 0.1, 200));
    }
    expect(Math.max(...times(h.engine))).toBeCloseTo(40, 6);
    h.engine.charge();
    const curve = h.engine.getSnapshot().curve;
    expect(curve).toHaveLength(30);
    expect(curve.at(-1)).toMatchObject({ time: 0, bt: 150 + 29 * 0.5 });
    await h.time.advance(500);
    expect(times(h.engine).at(-1)).toBe(0.5);
    h.engine.dispose();
  });

  it('is restored from session storage after a reload', async () => {
    const h = createHarness();
    const source = h.engine.attach('phidget');
    await watch(h, source, 5, 1000, (i) => 150 + i);
    h.engine.dispose();
    const reloaded = createHarness({}, { session: h.session });
    expect(reloaded.engine.preRoastHistory.map((e) => e.bt)).toEqual([150, 151, 152, 153, 154]);
    expect(reloaded.engine.getSnapshot()).toMatchObject({ bt: 154, et: 200 });
    reloaded.engine.dispose();
  });
});
