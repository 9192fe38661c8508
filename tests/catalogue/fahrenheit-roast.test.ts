// A roast from a controller that reports °F (San Franciscan SF, floats in °F), read by the page's serial poller
// from roaster-sim on a pty into the real roast session: the stored curve is in °C, and the automatic first
// crack lands where the simulator's °F value crosses the first-crack temperature.
import { afterEach, expect, it } from 'vitest';

import { pageSessionEffects } from '../../web/app/roasting/page-session-effects';
import { dataSourceForMachine } from '../../web/machines/data-source';
import { chooseBrand, chooseModel, newMachineForm, rowFromForm } from '../../web/machines/machine-form';
import { realTimers, systemClock } from '../../web/roaster/effects';
import { SimpleSerial } from '../../web/roaster/simple-serial';
import { MemoryStore } from '../../web/roaster/testing/fake-roaster';
import { PtyPort, PtyWebSerial } from '../../web/roaster/testing/pty-port';
import { CATALOG_PATH, RoasterSim, roasterSimPath } from '../../web/roaster/testing/roaster-sim-process';
import { EVENT_LABELS } from '../../web/roasting/events/event-labels';
import { RoastEvents } from '../../web/roasting/events/roast-events';
import { RoastSession } from '../../web/roasting/session/roast-session';
import { MemoryStore as SessionStore } from '../../web/roasting/session/testing/session-harness';
import { cleanups, runCleanups, sleep } from '../lib/processes.mjs';

const sim = roasterSimPath();
afterEach(runCleanups);
const FIRST_CRACK_C = 196;
const HOLD_ROAST_S = 10;
// The session's clock runs five times faster, so the roast passes the first 30 s (no automatic marks before)
// in six real ones; the serial line keeps its real timing.
const SPEED = 5;
const base = Date.now();
const roastClock = { now: () => base + (Date.now() - base) * SPEED };

it.skipIf(!sim)('records a °F controller in °C, first crack where its °F value crosses the mark', async () => {
  const form = chooseModel(chooseBrand(newMachineForm(), 'San Franciscan'), 'San Franciscan', 'SF');
  const row = rowFromForm({ ...form, name: 'SF', samplingInterval: 100 });
  expect(row.temp_unit).toBe('F');
  const source = dataSourceForMachine(row, 'live');
  if (source.kind !== 'serial') throw new Error(source.kind);

  const roaster = await RoasterSim.start(sim!, ['--brand', 'San Franciscan', '--model', 'SF', '--catalog', CATALOG_PATH]);
  cleanups.push(() => roaster.stop());
  await roaster.command('set bt 170');
  await roaster.command('set et 230');
  const serial = new SimpleSerial({
    clock: systemClock,
    timers: realTimers,
    desktopHost: () => null,
    webSerial: () => new PtyWebSerial(new PtyPort(roaster.pty)),
    sessionStore: new MemoryStore(),
  });
  cleanups.push(() => serial.disconnect());
  expect(await serial.connect(source.config)).toBe(true);

  const session = new RoastSession(
    pageSessionEffects({
      local: new SessionStore(),
      session: new SessionStore(),
      clock: roastClock,
      connections: { serialConnected: () => serial.isConnected(), bridgeConnected: () => false },
    }),
  );
  cleanups.push(() => session.dispose());
  const events = new RoastEvents(session.eventControl(), new SessionStore());
  events.setSettings({ autoChargeEnabled: false, autoDryEndEnabled: false, autoDropEnabled: false, autoFirstCrackEnabled: true, firstCrackTemp: FIRST_CRACK_C });
  cleanups.push(session.addListener(events));
  const handle = session.attach('serial');
  serial.onData((reading) => handle.push(reading));
  while (session.getSnapshot().bt !== 170) await sleep(50);

  session.start();
  session.charge();
  const chargedAt = roastClock.now();
  const roastSeconds = () => (roastClock.now() - chargedAt) / 1000;
  await roaster.command('set bt 180');
  while (roastSeconds() < 32) await sleep(50);
  // The simulator's model runs in °C and shows °F on the wire; step its BT up 1 °C every roast second, and hold
  // it at the mark long enough for a read and a tick to land there even on a busy machine.
  let crossedAt: number | null = null;
  for (let bt = 181; bt <= 205; bt += 1) {
    await roaster.command(`set bt ${bt}`);
    if (bt === FIRST_CRACK_C) crossedAt = roastSeconds();
    await sleep(((bt === FIRST_CRACK_C ? HOLD_ROAST_S : 1) * 1000) / SPEED);
  }
  await sleep(1000);
  // The marks as the end dialog saves them, before the session returns to idle.
  const marks = events.getSnapshot();
  session.end();
  const roast = await session.save(async (finished) => finished);

  const curve = roast!.curve.filter((s) => s.time > 0);
  // °C on the curve: the hottest point is the last pin, not its °F reading (401 °F).
  expect(Math.max(...curve.map((s) => s.bt))).toBeCloseTo(205, 1);
  expect(curve.every((s) => s.bt < 210)).toBe(true);
  const firstCrack = marks.events.find((e) => e.label === EVENT_LABELS.FIRST_CRACK);
  expect(firstCrack).toBeDefined();
  // The °F value on the wire crossed 384.8 °F at `crossedAt` and stayed there for the hold: the mark lands
  // within it, at the crossing temperature in °C.
  expect(marks.phase.firstCrackTemp).toBeGreaterThanOrEqual(FIRST_CRACK_C - 0.1);
  expect(marks.phase.firstCrackTemp).toBeLessThan(FIRST_CRACK_C + 1);
  expect(firstCrack!.time).toBeGreaterThanOrEqual(Math.floor(crossedAt!));
  expect(firstCrack!.time).toBeLessThanOrEqual(crossedAt! + HOLD_ROAST_S);
});
