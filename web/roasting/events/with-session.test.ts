// The bookkeeping attached to the real session engine, fed a roaster-model roast as serial readings.
import { describe, expect, it } from 'vitest';
import noisy from '../fixtures/events-model-roast-noisy.json';
import { createHarness, reading } from '../session/testing/session-harness';
import { EVENT_LABELS as L } from './event-labels';
import type { PhaseSettings } from './phase-settings';
import { RoastEvents } from './roast-events';
import { FakeStorage } from '../../frame/testing/fake-storage';

type OnReading = (t: number, events: RoastEvents) => void;

async function play(settings: Partial<PhaseSettings>, until: number, onReading?: OnReading) {
  const h = createHarness();
  h.serial.connected = true;
  const events = new RoastEvents(h.engine.eventControl(), new FakeStorage());
  events.setSettings(settings);
  h.engine.addListener(events);
  const serial = h.engine.attach('serial');
  h.engine.prepare();
  const start = h.time.now();
  for (const p of noisy.points.filter((x) => x.t <= until)) {
    await h.time.advance(start + p.t * 1000 - h.time.now());
    serial.push(reading(p.bt, p.et));
    onReading?.(p.t, events);
  }
  return { h, events };
}

describe('events with the session engine', () => {
  it('charges, marks every phase and drops on its own, then the session pauses', async () => {
    const end = noisy.dropAtSec + 30;
    const settings = { autoFirstCrackEnabled: true, autoDropEnabled: true, dropMode: 'temp', dropTemp: 209 } as const;
    const { h, events } = await play(settings, end);
    const state = h.engine.getSnapshot();
    expect(state.charged).toBe(true);
    expect(state.paused).toBe(true);
    // Charge sits at the peak reading just before the fall, 30 s into the recording.
    const recordingStart = h.time.now() - end * 1000;
    expect(Math.abs((state.chargeInstant! - recordingStart) / 1000 - noisy.chargeAtSec)).toBeLessThan(1);
    const { events: list, phase } = events.getSnapshot();
    expect(list.map((e) => e.label)).toEqual([L.CHARGE, L.TURNING_POINT, L.DRY_END, L.FIRST_CRACK, L.DROP]);
    expect(phase.chargeTemp).toBeGreaterThan(199);
    expect(phase.dryEndTemp).toBeGreaterThanOrEqual(150);
    expect(phase.firstCrackTemp).toBeGreaterThanOrEqual(195);
    expect(phase.dropTemp).toBeGreaterThanOrEqual(209);
    expect(phase.dropTime).toBeLessThanOrEqual(noisy.dropAtSec - noisy.chargeAtSec);
    h.engine.dispose();
  });

  it('keeps a hand-marked First Crack that detection would have moved; the Drop button marks and pauses', async () => {
    let marked = false;
    const { h, events } = await play({ autoFirstCrackEnabled: true, firstCrackTemp: 200 }, 560, (t, e) => {
      if (!marked && t >= 480) marked = e.mark(L.FIRST_CRACK);
    });
    expect(marked).toBe(true);
    const handTime = events.getSnapshot().phase.firstCrackTime!;
    expect(handTime).toBeGreaterThan(440);
    expect(handTime).toBeLessThan(452);
    h.engine.drop();
    const { phase, events: list } = events.getSnapshot();
    expect(phase.firstCrackTime).toBe(handTime);
    expect(list.filter((e) => e.label === L.FIRST_CRACK)).toHaveLength(1);
    expect(phase.dropTime).toBe(h.engine.getSnapshot().elapsedSeconds);
    expect(h.engine.getSnapshot().paused).toBe(true);
    h.engine.dispose();
  });
});
