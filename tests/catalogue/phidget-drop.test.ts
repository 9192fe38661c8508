// A Phidget board that stops sending, through the screens' connect step and the real roast session, the library
// stood in at its import boundary: the link shows the loss, the roast gets a gap, and a reconnect closes it.
import { expect, it } from 'vitest';

import { dataSourceForMachine } from '../../web/machines/data-source';
import { chooseBrand, chooseModel, newMachineForm, rowFromForm } from '../../web/machines/machine-form';
import { createConnectionDiagnostics } from '../../web/roaster/connection-diagnostics';
import type { LinkState } from '../../web/roaster/links/machine-link';
import { createFakePhidget22 } from '../../web/roaster/phidget/fake-phidget22';
import { PhidgetClient } from '../../web/roaster/phidget/phidget-client';
import { createMachineConnector, type ConnectMachineDeps } from '../../web/roasting/live/connect-machine';
import { createHarness } from '../../web/roasting/session/testing/session-harness';

it('a board that stops sending shows the loss on the screen and leaves a gap in the saved roast', async () => {
  const h = createHarness();
  const fake = createFakePhidget22();
  const client = new PhidgetClient({ loadLibrary: async () => fake.library, now: () => h.time.now(), timers: h.time, log: () => undefined });
  const diagnostics = createConnectionDiagnostics({
    clock: h.time,
    timers: h.time,
    sessionStore: null,
    environment: () => ({ userAgent: 'node', webdriver: false, renderer: null, webSerial: false, isDesktopApp: false }),
    sink: () => undefined,
  });
  // Only the Phidget path runs; the other sources are never asked for.
  const connect = createMachineConnector(() => ({ phidget: async () => client, diagnostics }) as unknown as ConnectMachineDeps);
  const form = chooseModel(chooseBrand(newMachineForm(), 'Phidget'), 'Phidget', 'VINT_TMP1101_2xTC');
  const row = rowFromForm({ ...form, name: 'TMP1101' });
  expect(dataSourceForMachine(row, 'live').kind).toBe('phidget');

  const send = (bt: number, et: number) => {
    fake.sensorOn(0).report(bt);
    fake.sensorOn(1).report(et);
  };
  const connecting = connect(row, { session: h.engine, screen: 'live' });
  await h.time.advance(0);
  const result = await connecting;
  if (!result.ok) throw new Error(result.notice.key);
  const states: LinkState[] = [];
  result.link.onState((state) => states.push(state));

  send(180, 210);
  h.engine.start();
  h.engine.charge();
  for (let i = 0; i < 20; i++) {
    send(180 + i * 0.2, 210);
    await h.time.advance(500);
  }
  expect(h.engine.getSnapshot().gaps).toEqual([]);

  // The board falls silent: after the client's 6 s limit the link is lost and the session counts no source.
  await h.time.advance(6500);
  expect(states).toEqual(['disconnected']);
  expect(result.link.state()).toBe('disconnected');
  const open = h.engine.getSnapshot().gaps;
  expect(open).toHaveLength(1);
  expect(open[0].end).toBeNull();
  expect(open[0].start).toBeGreaterThanOrEqual(15);

  // Five seconds later the user connects again: the gap closes where the board is back.
  await h.time.advance(5000);
  const again = result.link.reconnect();
  await h.time.advance(0);
  const back = await again;
  expect(back.ok).toBe(true);
  for (let i = 0; i < 6; i++) {
    send(185, 211);
    await h.time.advance(500);
  }
  h.engine.end();
  const roast = await h.engine.save(async (finished) => finished);
  expect(roast?.gapCount).toBe(1);
  expect(roast?.gaps[0].end).not.toBeNull();
  expect(roast!.gaps[0].end! - roast!.gaps[0].start).toBeGreaterThanOrEqual(5);
  expect(states).toEqual(['disconnected']);
  if (back.ok) await back.link.disconnect();
  h.engine.dispose();
});
