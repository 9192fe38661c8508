// The page's own serial link in the real window: /ko/dev/roaster connects SimpleSerial through the host to
// roaster-sim presenting a catalogue model on a pty, and polls it as the product screens do.
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';

import { openWindow } from './lib/desktop.mjs';
import { startRoasterSim } from '../lib/roaster-sim.mjs';
import { bench, openRoasterBench, readingsAtLeast, waitInPage } from './lib/roaster-bench.mjs';

// Berto's Autonics controller: BT and ET as tenths of a degree in input register 1000 of slaves 1 and 2.
const BRAND = 'Berto';
const MODEL = 'Autonics_Control';
const SAMPLING_MS = 200;

interface TimedReading {
  bt: number;
  et: number;
  btRor: number;
  etRor: number;
  timestamp: number;
  cycleMs: number;
}
interface BenchEvent {
  kind: 'connect' | 'disconnect';
  at: number;
}

let win: Awaited<ReturnType<typeof openWindow>>;
let sim: Awaited<ReturnType<typeof startRoasterSim>>;
let port: string;

beforeAll(async () => {
  sim = await startRoasterSim(['--brand', BRAND, '--model', MODEL]);
  port = `${sim.pty} (Roaster Sim)`;
  win = await openWindow({ display: inject('display'), env: { CREMA_TEST_SERIAL_PORTS: `${sim.pty}=Roaster Sim` } });
  await openRoasterBench(win.session);
});

afterAll(async () => {
  await win?.close();
  await sim?.stop();
});

const readings = (): Promise<TimedReading[]> => bench(win.session, 'readings');
const events = async (): Promise<BenchEvent[]> => (await bench(win.session, 'state')).events;

async function pin(bt: number, et: number): Promise<void> {
  await sim.command(`set bt ${bt}`);
  await sim.command(`set et ${et}`);
}

// Starts from an empty list, so every reading looked at was polled after the change.
async function freshReadings(count: number, timeoutMs?: number): Promise<TimedReading[]> {
  await bench(win.session, 'clearReadings');
  return readingsAtLeast(win.session, count, timeoutMs);
}

const waitForEvent = (kind: BenchEvent['kind'], after: number, timeoutMs = 30000): Promise<BenchEvent> =>
  waitInPage(
    win.session,
    'return window.__cremaRoasterBench.state().events.slice(args[1]).find((e) => e.kind === args[0]) ?? null;',
    `a ${kind} event after #${after}`,
    { args: [kind, after], timeoutMs },
  );

// The rate of rise the page must report between two readings, in degrees per minute with one decimal.
const rorBetween = (before: TimedReading, now: TimedReading, key: 'bt' | 'et') =>
  Math.round(((now[key] - before[key]) / ((now.timestamp - before.timestamp) / 60000)) * 10) / 10;

describe('the roaster bench page polls through the host', () => {
  it('lists the simulator port and connects with the catalogue model', async () => {
    expect(await bench(win.session, 'ports')).toContain(port);
    await pin(187.4, 215.2);
    expect(await bench(win.session, 'connect', { port, brand: BRAND, model: MODEL, samplingInterval: SAMPLING_MS })).toBe(true);
    expect(await bench(win.session, 'state')).toMatchObject({ connected: true, polling: true, error: null });
  });

  it('delivers the values the roaster holds, and their rates of rise', async () => {
    await pin(187.4, 215.2);
    const steady = await freshReadings(3);
    for (const r of steady) {
      expect(r.bt).toBeCloseTo(187.4, 5);
      expect(r.et).toBeCloseTo(215.2, 5);
      expect([r.btRor, r.etRor]).toEqual([0, 0]);
    }
    await pin(197.4, 211.2);
    const all = await waitInPage(
      win.session,
      'const r = window.__cremaRoasterBench.readings(); return r.some((x) => Math.abs(x.bt - 197.4) < 1e-6) ? r : null;',
      'a reading of the new values',
    );
    const at = all.findIndex((r: TimedReading) => Math.abs(r.bt - 197.4) < 1e-6);
    const [before, now] = [all[at - 1], all[at]];
    expect(now.et).toBeCloseTo(211.2, 5);
    expect(now.btRor).toBeGreaterThan(0);
    expect(now.btRor).toBe(rorBetween(before, now, 'bt'));
    expect(now.etRor).toBeLessThan(0);
    expect(now.etRor).toBe(rorBetween(before, now, 'et'));
    await expect
      .poll(() => win.session.run("return document.querySelector('[data-testid=bench-bt]')?.textContent;"))
      .toBe('197.4');
  });

  it.each([
    ['a reply in two pieces', 'split 40', 'split off', 181.3],
    ['a reply with trailing bytes', 'trailing 3', 'trailing off', 182.6],
  ])('reads %s correctly', async (_name, fault, cure, bt) => {
    await sim.command(fault);
    try {
      await pin(bt, 220);
      await freshReadings(1);
      const polled = await freshReadings(3);
      for (const r of polled) {
        expect(r.bt).toBeCloseTo(bt, 5);
        expect(r.et).toBeCloseTo(220, 5);
      }
    } finally {
      await sim.command(cure);
    }
  });

  it('takes no value from a reply with a bad CRC', async () => {
    await pin(190, 221);
    await freshReadings(2);
    await sim.command('badcrc on');
    try {
      await pin(150, 180);
      // Each failed cycle costs four time-outs; three stay well below the ten that end polling.
      for (const r of await freshReadings(3)) {
        expect(r.bt).toBeCloseTo(190, 5);
        expect(r.et).toBeCloseTo(221, 5);
      }
    } finally {
      await sim.command('badcrc off');
    }
    const healed = await freshReadings(2);
    expect(healed.at(-1)!.bt).toBeCloseTo(150, 5);
  });

  it('ends polling after ten silent cycles and reconnects 3 s later', async () => {
    const from = (await events()).length;
    await sim.command('silence on');
    let lost: BenchEvent;
    try {
      lost = await waitForEvent('disconnect', from);
      expect(await bench(win.session, 'state')).toMatchObject({ connected: false, polling: false, reconnectPending: true });
    } finally {
      await sim.command('silence off');
    }
    const back = await waitForEvent('connect', from);
    expect(back.at - lost.at).toBeGreaterThanOrEqual(3000);
    expect(back.at - lost.at).toBeLessThan(4000);
    await pin(188.8, 222.2);
    const resumed = await freshReadings(2);
    expect(resumed.at(-1)!.bt).toBeCloseTo(188.8, 5);
  });

  it('moves the reconnect to 6 s after a second loss that comes before the timer', async () => {
    const from = (await events()).length;
    await sim.command('silence on');
    let second: BenchEvent;
    try {
      await waitForEvent('disconnect', from);
      await bench(win.session, 'loseConnection');
      const all = await events();
      second = all.at(-1)!;
      expect(second.kind).toBe('disconnect');
    } finally {
      await sim.command('silence off');
    }
    const count = (await events()).length;
    const back = await waitForEvent('connect', count);
    expect(back.at - second.at).toBeGreaterThanOrEqual(6000);
    expect(back.at - second.at).toBeLessThan(7000);
    expect((await events()).slice(from, count).some((e) => e.kind === 'connect')).toBe(false);
    expect(await bench(win.session, 'state')).toMatchObject({ connected: true, polling: true });
  });
});
