import { describe, expect, it } from 'vitest';

import { nextTrend, type TrendState } from './rate-of-rise';
import type { SourceKind } from './reading-intake';
import type { SourceHandle } from './roast-session';
import { createHarness, reading, type Harness } from './testing/session-harness';

async function charged(h: Harness, bt = 150, kind: SourceKind = 'phidget'): Promise<SourceHandle> {
  const source = h.engine.attach(kind);
  source.push(reading(bt, 200));
  h.engine.prepare();
  h.engine.charge();
  return source;
}

const lastTime = (h: Harness) => h.engine.getSnapshot().curve.at(-1)?.time ?? Number.NaN;

describe('roast clock', () => {
  it('ticks every update interval with the roast time since Charge, whole elapsed seconds and the tick values', async () => {
    const h = createHarness();
    const ticks: [number, number][] = [];
    h.engine.addListener({ onTick: (r, bt) => ticks.push([r, bt]) });
    const source = await charged(h, 150, 'simulation');
    source.push(reading(152, 201, { gas: 30 }));
    await h.time.advance(1500);
    expect(ticks).toEqual([
      [0.5, 152],
      [1, 152],
      [1.5, 152],
    ]);
    const view = h.engine.getSnapshot();
    expect(view.elapsedSeconds).toBe(1);
    expect(view.curve.at(-1)).toMatchObject({ time: 1.5, bt: 152, et: 201, gas: 30, power: 30, airflow: null });
    expect(view.curve.at(-1)?.timestamp).toBe(new Date(h.time.now()).toISOString());
    h.engine.dispose();
  });

  it('after Resume from a 30 s pause the next sample lies about 30 s after the last one', async () => {
    const h = createHarness();
    await charged(h);
    await h.time.advance(10_000);
    h.engine.drop();
    const beforePause = lastTime(h);
    await h.time.advance(30_000);
    expect(lastTime(h)).toBe(beforePause);
    h.engine.resume();
    await h.time.advance(500);
    expect(lastTime(h) - beforePause).toBeCloseTo(30.5, 6);
    h.engine.dispose();
  });

  it('the update interval setting restarts the tick at the new period', async () => {
    const h = createHarness();
    await charged(h);
    h.engine.setSettings({ updateInterval: 0.2 });
    await h.time.advance(1000);
    expect(h.engine.getSnapshot().curve.filter((s) => s.time > 0).map((s) => s.time)).toEqual([0.2, 0.4, 0.6, 0.8, 1]);
    h.engine.dispose();
  });

  it('carries a noted control value into the samples on a roaster that reports none, until it reports its own', async () => {
    const h = createHarness();
    const source = await charged(h, 150, 'bridge');
    h.engine.showControlValues({ gas: 62, drumSpeed: 48 });
    source.push(reading(151, 200));
    await h.time.advance(1000);
    expect(h.engine.getSnapshot()).toMatchObject({ gas: 62, airflow: null, drumSpeed: 48 });
    expect(h.engine.getSnapshot().curve.at(-1)).toMatchObject({ gas: 62, power: 62, drumSpeed: 48 });
    source.push(reading(152, 200, { burner: 40 }));
    await h.time.advance(500);
    expect(h.engine.getSnapshot().curve.at(-1)).toMatchObject({ gas: 40, drumSpeed: 48 });
    h.engine.dispose();
  });

  it('temperature smoothing samples the mean of the last window of tick temperatures', async () => {
    const h = createHarness({ settings: { tempSmoothing: true, tempSmoothingWindow: 3 } });
    const source = await charged(h, 150);
    for (const bt of [153, 156, 159]) {
      source.push(reading(bt, 200));
      await h.time.advance(500);
    }
    expect(h.engine.getSnapshot().curve.slice(-3).map((s) => s.bt)).toEqual([153, 154.5, 156]);
    h.engine.dispose();
  });
});

describe('rate of rise on the tick', () => {
  it('holds across a connection gap longer than 2.5 look-backs, then starts afresh without the old smoothing values', async () => {
    const h = createHarness({ settings: { rorInterval: 10, rorSmoothingWindow: 5 } });
    let source = await charged(h, 150);
    await h.time.advance(20_000);
    expect(h.engine.getSnapshot().btRor).toBe(0);
    source.detach();
    const gapStart = h.engine.getSnapshot().elapsedSeconds;
    await h.time.advance(1000);
    const frozen = h.engine.getSnapshot().curve.length;
    await h.time.advance(40_000);
    expect(h.engine.getSnapshot().curve).toHaveLength(frozen);
    expect(h.engine.getSnapshot().gaps).toEqual([{ start: gapStart, end: null }]);

    source = h.engine.attach('phidget');
    let bt = 200;
    source.push(reading(bt, 200));
    const rors: number[] = [];
    for (let i = 0; i < 30; i++) {
      await h.time.advance(500);
      rors.push(h.engine.getSnapshot().btRor);
      bt += 0.25; // 30 °C per minute
      source.push(reading(bt, 200));
    }
    const gap = h.engine.getSnapshot().gaps[0];
    expect(gap.end).toBeGreaterThanOrEqual(gapStart + 40);
    // Until a post-gap sample is 10 s old, the look-back only finds the pre-gap curve: the RoR holds at 0.
    expect(rors.slice(0, 19).every((r) => r === 0)).toBe(true);
    // A smoothing buffer still holding the pre-gap zeros would give 6 here.
    expect(rors[20]).toBeCloseTo(30, 6);
    h.engine.dispose();
  });

  it('a stale look-back restarts the rate smoothing only: the temperature smoothing runs on across a gap', async () => {
    const h = createHarness({ settings: { rorInterval: 10, tempSmoothing: true, tempSmoothingWindow: 3 } });
    let source = await charged(h, 150);
    await h.time.advance(20_000);
    source.detach();
    await h.time.advance(40_000);
    const frozen = h.engine.getSnapshot().curve.length;
    source = h.engine.attach('phidget');
    source.push(reading(153, 200));
    await h.time.advance(1500);
    // The window still holds the gap's 150s, so the step to 153 comes in over three ticks.
    expect(h.engine.getSnapshot().curve.slice(frozen).map((s) => s.bt)).toEqual([151, 152, 153]);
    h.engine.dispose();
  });

  it('stays finite and held during the first look-back of a curve with no history', async () => {
    const h = createHarness();
    const source = h.engine.attach('phidget');
    source.push(reading(150, 200));
    h.engine.start();
    await h.time.advance(5000);
    expect(h.engine.getSnapshot().curve.every((s) => s.btRor === 0 && s.etRor === 0)).toBe(true);
    h.engine.dispose();
  });

  const rising = (duration: number): TrendState => ({ trend: 'rising', duration });
  const falling = (duration: number): TrendState => ({ trend: 'falling', duration });
  const trendCases: { name: string; state: TrendState; ror: number; previous: number; expected: TrendState }[] = [
    { name: 'a rise from stable', state: { trend: 'stable', duration: 3 }, ror: 5, previous: 4, expected: rising(0.5) },
    { name: 'a rise continues', state: rising(1), ror: 6, previous: 5, expected: rising(1.5) },
    { name: 'a fall turns it', state: rising(4), ror: 5, previous: 6, expected: falling(0.5) },
    { name: 'no change keeps the direction', state: falling(2), ror: 5, previous: 5, expected: falling(2.5) },
  ];
  it.each(trendCases)('trend: $name', ({ state, ror, previous, expected }) => {
    expect(nextTrend(state, ror, previous, 0.5)).toEqual(expected);
  });
});

describe('hidden page', () => {
  it('buffers serial readings at tick spacing and adds the newer ones when the page shows again', async () => {
    const h = createHarness();
    h.serial.connected = true;
    const serial = h.engine.attach('serial');
    const phidget = h.engine.attach('phidget');
    serial.push(reading(150, 200));
    h.engine.prepare();
    h.engine.charge();
    await h.time.advance(2000);
    const shown = h.engine.getSnapshot().curve.length;
    h.engine.setPageHidden(true);
    for (let i = 1; i <= 10; i++) {
      await h.time.advance(200);
      serial.push(reading(150 + i, 200, { gas: 40 }));
      phidget.push(reading(150 + i, 200));
    }
    expect(h.engine.getSnapshot().curve).toHaveLength(shown);
    h.engine.setPageHidden(false);
    const added = h.engine.getSnapshot().curve.slice(shown);
    expect(added.map((s) => s.time)).toEqual([2.2, 2.8, 3.4, 4].map((t) => expect.closeTo(t, 6)));
    expect(added.every((s) => s.gas === null && s.airflow === null)).toBe(true);
    h.engine.dispose();
  });
});
