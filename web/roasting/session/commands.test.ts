import { describe, expect, it } from 'vitest';

import type { RoastSession } from './roast-session';
import { createHarness, reading, type Harness } from './testing/session-harness';

type Command = 'prepare' | 'start' | 'charge' | 'drop' | 'pause' | 'resume' | 'end' | 'cancelEnd' | 'discard' | 'abort';

const run = (engine: RoastSession, command: Command) => void engine[command]();

// Puts a session with a connected source into a named state.
async function inState(name: string): Promise<Harness> {
  const h = createHarness();
  h.engine.attach('phidget').push(reading(180, 210));
  const steps: Record<string, Command[]> = {
    idle: [],
    monitoring: ['prepare'],
    recording: ['start'],
    charged: ['start', 'charge'],
    paused: ['start', 'charge', 'drop'],
    ending: ['start', 'charge', 'end'],
  };
  for (const step of steps[name]) {
    run(h.engine, step);
    await h.time.advance(1000);
  }
  return h;
}

function essentials(h: Harness) {
  const { roasting, monitoring, charged, paused, ending, chargeInstant, curve, elapsedSeconds, clientUuid } =
    h.engine.getSnapshot();
  const flags = { roasting, monitoring, charged, paused, ending };
  return { ...flags, chargeInstant, samples: curve.length, elapsedSeconds, clientUuid, notices: h.notices.length };
}

describe('commands that do not apply are ignored', () => {
  const ignored: [string, Command[]][] = [
    ['idle', ['charge', 'drop', 'pause', 'resume', 'end', 'cancelEnd', 'discard', 'abort']],
    ['monitoring', ['prepare', 'start', 'drop', 'pause', 'resume', 'end', 'cancelEnd', 'discard']],
    ['recording', ['prepare', 'start', 'drop', 'pause', 'resume', 'end', 'cancelEnd', 'discard']],
    ['charged', ['prepare', 'start', 'charge', 'resume', 'cancelEnd', 'discard']],
    ['paused', ['prepare', 'start', 'charge', 'drop', 'pause', 'cancelEnd', 'discard']],
    ['ending', ['prepare', 'start', 'charge', 'drop', 'pause', 'resume', 'end', 'abort']],
  ];
  const cases = ignored.flatMap(([state, commands]) => commands.map((command) => ({ state, command })));

  it.each(cases)('$command while $state', async ({ state, command }) => {
    const h = await inState(state);
    const before = essentials(h);
    run(h.engine, command);
    expect(essentials(h)).toEqual(before);
    h.engine.dispose();
  });
});

describe('command effects', () => {
  it('Prepare and Start need a connected source', () => {
    const h = createHarness();
    h.engine.prepare();
    h.engine.start();
    expect(h.notices).toEqual([{ key: 'toast.noMachineConnection' }, { key: 'toast.noMachineConnection' }]);
    expect(essentials(h)).toMatchObject({ roasting: false, monitoring: false });
    h.engine.dispose();
  });

  it('a roast gets its client uuid at Start, keeps it through Charge, and a new roast gets a new one', async () => {
    const h = await inState('recording');
    const atStart = h.engine.getSnapshot().clientUuid;
    h.engine.charge();
    expect(atStart).toMatch(/^[0-9a-f-]{36}$/);
    expect(h.engine.getSnapshot().clientUuid).toBe(atStart);
    h.engine.abort();
    expect(h.engine.getSnapshot().clientUuid).toBeNull();
    h.engine.prepare();
    h.engine.charge();
    expect(h.engine.getSnapshot().clientUuid).not.toBe(atStart);
    h.engine.dispose();
  });

  it('End stops the tick; Cancel End restores the Charge instant and the clock has kept running', async () => {
    const h = await inState('charged');
    const { chargeInstant } = h.engine.getSnapshot();
    h.engine.end();
    const samples = h.engine.getSnapshot().curve.length;
    await h.time.advance(20_000);
    expect(h.engine.getSnapshot().curve).toHaveLength(samples);
    h.engine.cancelEnd();
    await h.time.advance(500);
    const view = h.engine.getSnapshot();
    expect(view).toMatchObject({ roasting: true, ending: false, chargeInstant });
    expect(view.curve.at(-1)?.time).toBeCloseTo((h.time.now() - chargeInstant!) / 1000, 9);
    h.engine.dispose();
  });

  it('a failed save keeps the End dialog and the roast; a successful one hands over the roast and returns to idle', async () => {
    const h = await inState('charged');
    const source = h.engine.attach('phidget');
    h.engine.startManualEntry();
    h.engine.recordManual(190, 220);
    h.engine.stopManualEntry();
    h.engine.setOnline(false);
    await h.time.advance(4000);
    h.engine.end();
    await expect(h.engine.save(() => Promise.reject(new Error('network')))).rejects.toThrow('network');
    expect(essentials(h)).toMatchObject({ ending: true, charged: true });
    const roast = await h.engine.save(async (finished) => finished);
    expect(roast).toMatchObject({ manualEntry: true, wentOffline: true, gapCount: 0, clientUuid: expect.any(String) });
    expect(roast!.curve.at(-1)?.bt).toBe(190);
    expect(essentials(h)).toMatchObject({ roasting: false, charged: false, ending: false, samples: 0, clientUuid: null });
    expect([...h.local.values.keys()]).not.toContain('autoSaveRoastingSession');
    source.detach();
    h.engine.dispose();
  });

  it('counts connection gaps at save, an open gap up to the current elapsed time', async () => {
    const h = createHarness();
    let source = h.engine.attach('phidget');
    source.push(reading(180, 210));
    h.engine.start();
    h.engine.charge();
    await h.time.advance(10_000);
    source.detach();
    await h.time.advance(5000);
    source = h.engine.attach('phidget');
    await h.time.advance(5000);
    source.detach();
    h.engine.end();
    await h.time.advance(3000);
    const roast = await h.engine.save(async (finished) => finished);
    expect(roast?.gaps).toEqual([
      { start: 10, end: 15 },
      { start: 20, end: null },
    ]);
    expect(roast).toMatchObject({ gapCount: 2, gapSeconds: 5 });
    h.engine.dispose();
  });

  it('Discard deletes the snapshot and says so', async () => {
    const h = await inState('ending');
    h.local.setItem('autoSaveRoastingSession', '{}');
    h.engine.discard();
    expect(h.notices.at(-1)).toEqual({ key: 'toast.logDeleted' });
    expect(h.local.getItem('autoSaveRoastingSession')).toBeNull();
    expect(essentials(h)).toMatchObject({ ending: false, roasting: false, samples: 0 });
    h.engine.dispose();
  });

  it.each([
    { state: 'monitoring', key: 'confirm.cancelPrep' },
    { state: 'recording', key: 'confirm.cancelPrep' },
    { state: 'charged', key: 'confirm.abortRoasting' },
  ])('Abort from $state asks $key and clears everything', async ({ state, key }) => {
    const h = await inState(state);
    expect(h.engine.abortConfirmationKey()).toBe(key);
    h.engine.abort();
    expect(essentials(h)).toMatchObject({ roasting: false, monitoring: false, charged: false, samples: 0, elapsedSeconds: 0 });
    expect(h.engine.preRoastHistory).toHaveLength(0);
    expect(['liveTemps', 'rorData', 'preRoastHistory'].map((k) => h.session.getItem(k))).toEqual([null, null, null]);
    h.engine.dispose();
  });

  it('tells listeners of each command and of temperature changes only when they change', async () => {
    const h = createHarness();
    const heard: string[] = [];
    h.engine.addListener({
      onCommand: (command, _view, detail) => heard.push(detail?.automatic ? `${command}:auto` : command),
      onTemperatures: (bt, et) => heard.push(`${bt}/${et}`),
    });
    const source = h.engine.attach('phidget');
    source.push(reading(180, 210));
    source.push(reading(180, 210));
    h.engine.prepare();
    await h.time.advance(8000);
    source.push(reading(178, 210));
    h.engine.charge({ origin: h.time.now() - 2000, elapsedSeconds: 2 });
    h.engine.drop();
    h.engine.abort();
    expect(heard).toEqual(['180/210', 'prepare', '178/210', 'charge:auto', 'drop', 'reset']);
    h.engine.dispose();
  });

  it('automatic Charge puts time 0 at the detected origin and starts the clock that many seconds in', async () => {
    const h = createHarness();
    const source = h.engine.attach('phidget');
    for (const bt of [195, 200, 198, 196, 193]) {
      source.push(reading(bt, 210));
      await h.time.advance(1000);
    }
    h.engine.prepare();
    const control = h.engine.eventControl();
    const peakAt = control.preRoastHistory()[1].time;
    const elapsed = (control.now() - peakAt) / 1000;
    control.chargeDetected({ peakTime: peakAt, elapsed });
    expect(h.engine.getSnapshot().curve.map((s) => s.time)).toEqual([-1, 0, 1, 2, 3]);
    await h.time.advance(500);
    expect(h.engine.getSnapshot().curve.at(-1)?.time).toBeCloseTo(elapsed + 0.5, 9);
    expect(h.engine.getSnapshot().elapsedSeconds).toBe(4);
    h.engine.dispose();
  });

  it('moving Charge later shifts the curve, the clock and the elapsed time with it', async () => {
    const h = await inState('charged');
    await h.time.advance(20_000);
    const before = h.engine.getSnapshot();
    const times = before.curve.map((s) => s.time);
    h.engine.eventControl().shiftCharge(10);
    const after = h.engine.getSnapshot();
    expect(after.curve.map((s) => s.time)).toEqual(times.map((t) => t - 10));
    expect(after.chargeInstant).toBe(before.chargeInstant! + 10_000);
    expect(after.elapsedSeconds).toBe(before.elapsedSeconds - 10);
    await h.time.advance(500);
    expect(h.engine.getSnapshot().curve.at(-1)?.time).toBeCloseTo(times.at(-1)! - 10 + 0.5, 9);
    h.engine.dispose();
  });

  it('a Charge mark moved on a roast started without Charge starts the roast clock from it', async () => {
    const h = await inState('recording');
    await h.time.advance(10_000);
    expect(h.engine.getSnapshot()).toMatchObject({ charged: false, chargeInstant: null });
    const sinceStart = h.engine.getSnapshot().tickCount * 0.5;
    const started = h.time.now() - sinceStart * 1000;
    // Charge placed 4 s after Start.
    h.engine.eventControl().shiftCharge(4);
    expect(h.engine.getSnapshot()).toMatchObject({ charged: true, chargeInstant: started + 4000, elapsedSeconds: Math.floor(sinceStart - 4) });
    await h.time.advance(1000);
    expect(h.engine.getSnapshot().curve.at(-1)?.time).toBeCloseTo(sinceStart - 4 + 1, 9);
    h.engine.dispose();
  });

  it('holds the screen wake lock while monitoring or recording, and asks again when the page shows', async () => {
    const h = await inState('monitoring');
    h.engine.charge();
    h.engine.setPageHidden(true);
    h.engine.setPageHidden(false);
    h.engine.abort();
    expect(h.wakeLock).toEqual(['request', 'request', 'release']);
    h.engine.dispose();
  });

  it('manual entry counts as a source and takes only finite values above 0', () => {
    const h = createHarness();
    h.engine.recordManual(150, 180);
    expect(h.engine.getSnapshot().bt).toBe(0);
    h.engine.startManualEntry();
    h.engine.start();
    h.engine.recordManual(150, Number.NaN);
    h.engine.recordManual(-3, 0);
    expect(h.engine.getSnapshot()).toMatchObject({ connected: true, roasting: true, bt: 150, et: 0, manualEntryUsed: true });
    h.engine.stopManualEntry();
    expect(h.engine.getSnapshot().connected).toBe(false);
    h.engine.dispose();
  });
});
