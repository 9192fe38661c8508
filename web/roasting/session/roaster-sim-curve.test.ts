// A roast recorded from roaster-sim's thermal model (see ../fixtures/session-record-roaster-sim.mjs) played
// through the engine as serial readings, with the default 0.5 s tick and 60 s look-back.
import { describe, expect, it } from 'vitest';

import recorded from '../fixtures/session-roaster-sim-roast.json';
import { createHarness, reading } from './testing/session-harness';

const DROP_S = 585;

async function playRecordedRoast() {
  const h = createHarness();
  h.serial.connected = true;
  const serial = h.engine.attach('serial');
  const start = h.time.now();
  h.engine.prepare();
  for (const r of recorded.readings.filter((x) => x.t <= DROP_S)) {
    await h.time.advance(start + (r.t - recorded.readings[0].t) * 1000 - h.time.now());
    serial.push(reading(r.bt, r.et));
    if (r.t === 0) h.engine.charge();
  }
  return h;
}

describe('a roaster-sim roast through the engine', () => {
  it('gives the model its turning point, RoR peak and late RoR', async () => {
    const h = await playRecordedRoast();
    const curve = h.engine.getSnapshot().curve;
    const roast = curve.filter((s) => s.time > 0);
    expect(roast.length).toBeGreaterThanOrEqual(DROP_S * 2 - 2);
    expect(roast.findIndex((s, i) => i > 0 && s.time <= roast[i - 1].time)).toBe(-1);
    // The flat pre-heat repeats one value, so the history before Charge holds a single entry.
    expect(curve.filter((s) => s.time <= 0)).toEqual([expect.objectContaining({ time: 0, bt: 200, et: 230 })]);

    const at = (t: number) => roast.find((s) => s.time >= t)!;
    const lowest = roast.reduce((a, b) => (b.bt < a.bt ? b : a));
    expect(lowest.bt).toBeCloseTo(90, 0);
    expect(lowest.time).toBeGreaterThan(70);
    expect(lowest.time).toBeLessThan(90);
    // Nothing lies 60 s back before 60 s; then the fall through the charge shows.
    expect(at(30).btRor).toBe(0);
    expect(at(65).btRor).toBeLessThan(-30);

    const peak = roast.filter((s) => s.time > 120).reduce((a, b) => (b.btRor > a.btRor ? b : a));
    expect(peak.btRor).toBeGreaterThan(19);
    expect(peak.btRor).toBeLessThan(24);
    expect(peak.time).toBeGreaterThan(170);
    expect(peak.time).toBeLessThan(280);
    expect(at(580).btRor).toBeGreaterThan(6);
    expect(at(580).btRor).toBeLessThan(9.5);
    expect(h.engine.getSnapshot().btRorTrend).toBe('falling');

    const shared = h.engine.curveSnapshot();
    expect(shared.length).toBeLessThanOrEqual(600);
    expect(shared.at(-1)).toEqual(curve.at(-1));
    h.engine.dispose();
  });
});
