// A saved serial machine, made from catalogue models as the machine dialog saves them, connected by the roasting
// screens' connect step inside the real window: the host's serial service to roaster-sim on a pty presenting
// that model, readings into a roast session.
import { afterAll, afterEach, beforeAll, describe, expect, inject, it } from 'vitest';

import { chooseBrand, chooseModel, newMachineForm, rowFromForm } from '../../web/machines/machine-form';
import type { StoredMachine } from '../../web/machines/machine-record';
import { buildConnectHarness, INJECT_SCRIPT } from './lib/connect-harness';
import { openWindow } from './lib/desktop.mjs';
import { startRoasterSim } from '../lib/roaster-sim.mjs';
import { waitInPage } from './lib/roaster-bench.mjs';

type Sim = Awaited<ReturnType<typeof startRoasterSim>>;

// Berto's Autonics controller speaks RTU; Fabrica's speaks Modbus ASCII, which only answers ASCII frames.
const MODELS = [
  { brand: 'Berto', model: 'Autonics_Control', serialType: 'RTU' },
  { brand: 'Fabrica', model: 'Roasters', serialType: 'ASCII' },
];

let win: Awaited<ReturnType<typeof openWindow>>;
const sims: Sim[] = [];

const portName = (sim: Sim) => `${sim.pty} (Roaster Sim)`;

beforeAll(async () => {
  const script = buildConnectHarness();
  for (const { brand, model } of MODELS) sims.push(await startRoasterSim(['--brand', brand, '--model', model]));
  const ports = sims.map((sim) => `${sim.pty}=Roaster Sim`).join(';');
  win = await openWindow({ display: inject('display'), env: { CREMA_TEST_SERIAL_PORTS: ports } });
  expect(await win.session.run(INJECT_SCRIPT, [script])).toBe(true);
}, 180_000);

afterAll(async () => {
  await win?.close();
  for (const sim of sims) await sim.stop();
});

// The dialog's path: brand, model, then the port its auto-detect put in.
function machineFromCatalog(brand: string, model: string, port: string): StoredMachine {
  const form = chooseModel(chooseBrand(newMachineForm(), brand), brand, model);
  return rowFromForm({ ...form, name: `${brand} ${model}`, serialPort: port });
}

const run = <T>(script: string, args: unknown[] = []): Promise<T> => win.session.run(script, args);

// Each case starts without a link, so a failed one cannot hand the next an adopted connection.
afterEach(() => run('return await window.__cremaConnect.disconnect();'));

const connect = (row: StoredMachine) => run<Record<string, unknown>>('return await window.__cremaConnect.connect(args[0]);', [row]);

// Waits until the session holds exactly the simulator's pinned values.
const sessionShows = (bt: number, et: number) =>
  waitInPage(
    win.session,
    'const s = window.__cremaConnect.snapshot(); return Math.abs(s.bt - args[0]) < 1e-6 && Math.abs(s.et - args[1]) < 1e-6 ? s : null;',
    `BT ${bt} and ET ${et} in the session`,
    { args: [bt, et], timeoutMs: 15_000 },
  );

describe('a serial machine connected in the window', () => {
  it.each(MODELS.map((m, i) => ({ ...m, index: i })))(
    '$brand $model ($serialType): BT and ET in the session equal the simulator values',
    async ({ brand, model, serialType, index }) => {
      const sim = sims[index];
      await sim.command('set bt 187.4');
      await sim.command('set et 215.2');
      const row = machineFromCatalog(brand, model, portName(sim));
      expect(row).toMatchObject({ preset: 'catalog', connection_type: 'serial', serial_type: serialType });

      const result = await connect(row);
      expect(result).toMatchObject({ ok: true, kind: 'serial', label: `${portName(sim)}@${row.baud_rate} baud` });
      const connected = await sessionShows(187.4, 215.2);
      expect(connected).toMatchObject({ connected: true, link: 'connected', config: { serialType, portName: portName(sim) } });
      expect(connected.events.slice(-2)).toEqual(['connect_attempt_started', 'connect_succeeded']);

      await sim.command('set bt 192.6');
      await sessionShows(192.6, 215.2);

      await run('return await window.__cremaConnect.disconnect();');
      await waitInPage(win.session, 'const s = window.__cremaConnect.snapshot(); return s.connected ? null : s;', 'the session to lose its source');
    },
  );

  it('a port that does not open gives the serial failure notice', async () => {
    const row = machineFromCatalog('Berto', 'Autonics_Control', '/dev/crema-no-such-port');
    expect(await connect(row)).toEqual({ ok: false, notice: { key: 'toast.serialConnectFailed', kind: 'error' } });
  });
});
