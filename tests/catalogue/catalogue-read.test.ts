// Every catalogue model read end to end through its own protocol: the machine made as the dialog makes it, its data
// source chosen as the screens choose it, roaster-sim presenting the model (RTU and ASCII on a pty through the page's
// serial poller; Modbus-TCP, S7 and Kaleido through crema-bridge on 127.0.0.1; Phidget boards through the client
// with the library stood in at its import boundary), and every channel compared with the simulator at two
// temperatures. Writes build/test-results/catalogue-read.json, one entry per catalogue model.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';

import { dataSourceForMachine } from '../../web/machines/data-source';
import { chooseBrand, chooseModel, newMachineForm, rowFromForm } from '../../web/machines/machine-form';
import type { StoredMachine } from '../../web/machines/machine-record';
import { createBridgeClient, type BridgeClient, type BridgeSocket } from '../../web/roaster/bridge-client';
import { connectNetworkRoaster } from '../../web/roaster/bridge-connect-flow';
import { isConnectable, ROASTER_CATALOG, type CatalogModel } from '../../web/roaster/catalog';
import { createConnectionDiagnostics } from '../../web/roaster/connection-diagnostics';
import { realTimers, systemClock } from '../../web/roaster/effects';
import { createFakePhidget22 } from '../../web/roaster/phidget/fake-phidget22';
import { PhidgetClient } from '../../web/roaster/phidget/phidget-client';
import type { Reading } from '../../web/roaster/reading';
import { SimpleSerial } from '../../web/roaster/simple-serial';
import { MemoryStore } from '../../web/roaster/testing/fake-roaster';
import { PtyPort, PtyWebSerial } from '../../web/roaster/testing/pty-port';
import { CATALOG_PATH, RoasterSim, roasterSimPath } from '../../web/roaster/testing/roaster-sim-process';
import { type Running, startBridge } from '../lib/bridge-process.mjs';
import { startSim } from '../lib/roaster-sim.mjs';
import { BRIDGE_FIELDS, channelChecks, expectedValue, SERIAL_FIELDS, type ChannelCheck, type Temperatures } from './expected-values';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));
const BUILD = resolve(process.env.CREMA_BUILD_DIR ?? join(ROOT, 'build'));
const TEMPERATURES: readonly Temperatures[] = [
  { bt: 187.4, et: 215.2 },
  // Close enough to the first that the bridge path's spike filter lets it through within a few readings.
  { bt: 193.1, et: 220.6 },
];
const MATCH_LIMIT_MS = 8000;

interface Entry {
  brand: string;
  model: string;
  label: string;
  protocol: string;
  connectable: boolean;
  readsRight: boolean;
  channels?: string[];
  detail?: string;
}

const all = ROASTER_CATALOG.flatMap((b) => b.models.map((m) => ({ brand: b.brand, m })));
const connectable = all.filter(({ m }) => isConnectable(m));
const byProtocol = (...protocols: string[]) => connectable.filter(({ m }) => protocols.includes(m.protocol));
const entries = new Map<string, Entry>(
  all.map(({ brand, m }) => [
    `${brand}/${m.model}`,
    { brand, model: m.model, label: m.label, protocol: m.protocol, connectable: isConnectable(m), readsRight: false },
  ]),
);
const named = (cases: typeof all) => cases.map((c) => ({ ...c, name: `${c.brand} / ${c.m.model}` }));

afterAll(() => {
  const dir = join(BUILD, 'test-results');
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'catalogue-read.json'), `${JSON.stringify([...entries.values()], null, 1)}\n`);
});

// The dialog's path: brand, then model, then what a user types (the simulator's address, a quick sampling).
function machineOf(brand: string, model: CatalogModel, port?: number): StoredMachine {
  const form = chooseModel(chooseBrand(newMachineForm(), brand), brand, model.model);
  const network = port === undefined ? form.network : { ...form.network, roasterIp: '127.0.0.1', port };
  return rowFromForm({ ...form, name: model.label, samplingInterval: 100, network });
}

const valueAt = (reading: Reading, field: string): number | undefined =>
  field.startsWith('extra:')
    ? reading.extras?.find((x) => x.key === field.slice(6))?.value
    : (reading as unknown as Record<string, number | undefined>)[field];

function mismatches(reading: Reading | null, checks: readonly ChannelCheck[], t: Temperatures): string[] {
  if (!reading) return ['no reading'];
  return checks.flatMap((c) => {
    const got = valueAt(reading, c.field);
    const want = expectedValue(c, t);
    return got !== undefined && Math.abs(got - want) <= c.tolerance ? [] : [`${c.field} ${got} ≠ ${want}`];
  });
}

// Waits until the newest reading shows every channel at the pinned temperatures.
async function untilRight(latest: () => Reading | null, checks: readonly ChannelCheck[], t: Temperatures) {
  const end = Date.now() + MATCH_LIMIT_MS;
  while (mismatches(latest(), checks, t).length > 0) {
    if (Date.now() > end) throw new Error(`at BT ${t.bt} ET ${t.et}: ${mismatches(latest(), checks, t).join(', ')}`);
    await new Promise((r) => setTimeout(r, 40));
  }
}

async function readBothTemperatures(
  key: string,
  checks: readonly ChannelCheck[],
  pin: (t: Temperatures) => Promise<void>,
  latest: () => Reading | null,
): Promise<void> {
  const entry = entries.get(key)!;
  entry.channels = checks.map((c) => c.field);
  try {
    for (const t of TEMPERATURES) {
      await pin(t);
      await untilRight(latest, checks, t);
    }
    entry.readsRight = true;
  } catch (error) {
    entry.detail = error instanceof Error ? error.message : String(error);
    throw error;
  }
}

const sim = roasterSimPath();

describe.skipIf(!sim)('serial Modbus models through the page poller on a pty', () => {
  it.concurrent.each(named(byProtocol('modbus-rtu', 'modbus-ascii')))('$name', async ({ brand, m, name }) => {
    const row = machineOf(brand, m);
    const source = dataSourceForMachine(row, 'dashboard');
    if (source.kind !== 'serial') throw new Error(`${name} runs on ${source.kind}`);
    const roaster = await RoasterSim.start(sim!, ['--brand', brand, '--model', m.model, '--catalog', CATALOG_PATH]);
    const serial = new SimpleSerial({
      clock: systemClock,
      timers: realTimers,
      desktopHost: () => null,
      webSerial: () => new PtyWebSerial(new PtyPort(roaster.pty)),
      sessionStore: new MemoryStore(),
    });
    let latest: Reading | null = null;
    serial.onData((r) => (latest = r));
    try {
      const pin = async (t: Temperatures) => {
        await roaster.command(`set bt ${t.bt}`);
        await roaster.command(`set et ${t.et}`);
        latest = null;
      };
      await pin(TEMPERATURES[0]);
      expect(await serial.connect(source.config)).toBe(true);
      await readBothTemperatures(`${brand}/${m.model}`, channelChecks(m, SERIAL_FIELDS, false), pin, () => latest);
    } finally {
      await serial.disconnect();
      await roaster.stop();
    }
  });
});

// A few bridges, each with one page client kept open across the models it reads.
interface PooledBridge {
  bridge: Running;
  client: BridgeClient;
}
const BRIDGES = 3;
const idle: PooledBridge[] = [];
const waiting: Array<(b: PooledBridge) => void> = [];
const pooled: PooledBridge[] = [];

async function withBridge<T>(use: (b: PooledBridge) => Promise<T>): Promise<T> {
  const b = idle.pop() ?? (await new Promise<PooledBridge>((r) => waiting.push(r)));
  try {
    return await use(b);
  } finally {
    const next = waiting.shift();
    if (next) next(b);
    else idle.push(b);
  }
}

const diagnostics = createConnectionDiagnostics({
  clock: systemClock,
  timers: realTimers,
  sessionStore: null,
  environment: () => ({ userAgent: 'node', webdriver: false, renderer: null, webSerial: false, isDesktopApp: false }),
  sink: () => undefined,
});

const SIM_TRANSPORT: Record<string, string> = { 'modbus-tcp': 'tcp', s7: 's7', kaleido: 'kaleido' };

describe.skipIf(!sim)('network models through crema-bridge', () => {
  beforeAll(async () => {
    for (let i = 0; i < BRIDGES; i++) {
      const bridge = await startBridge(['--port', '0', '--poll-ms', '100', '--retry-ms', '300']);
      const client = createBridgeClient({
        url: `ws://127.0.0.1:${bridge.port}`,
        createSocket: (url) => new WebSocket(url) as unknown as BridgeSocket,
        clock: systemClock,
        timers: realTimers,
      });
      pooled.push({ bridge, client });
      idle.push({ bridge, client });
    }
  });

  afterAll(async () => {
    for (const { bridge, client } of pooled) {
      client.disconnect();
      await bridge.stop();
    }
  });

  it.concurrent.each(named(byProtocol('modbus-tcp', 's7', 'kaleido')))('$name', async ({ brand, m, name }) => {
    const roaster = await startSim([SIM_TRANSPORT[m.protocol], '--port', '0', '--brand', brand, '--model', m.model, '--catalog', CATALOG_PATH]);
    if (!roaster) throw new Error(`roaster-sim cannot present ${name}`);
    try {
      const source = dataSourceForMachine(machineOf(brand, m, roaster.port), 'dashboard');
      if (source.kind !== 'bridge') throw new Error(`${name} runs on ${source.kind}`);
      const checks = m.protocol === 'kaleido' ? KALEIDO_CHECKS : channelChecks(m, BRIDGE_FIELDS, true);
      await withBridge(async ({ client }) => {
        let latest: Reading | null = null;
        let live = false;
        const pin = async (t: Temperatures) => {
          await roaster.command(`set bt ${t.bt}`);
          await roaster.command(`set et ${t.et}`);
          latest = null;
        };
        await pin(TEMPERATURES[0]);
        const session = await connectNetworkRoaster(
          {
            client,
            diagnostics,
            timers: realTimers,
            screen: 'live',
            isDesktopApp: false,
            blockedBrowser: false,
            ui: { notify: () => undefined, onReading: (r) => live && (latest = r), setControlInputs: () => undefined, markConnected: () => undefined },
          },
          source.target,
        );
        try {
          if (!session.ok) throw new Error(`${session.failure}: ${session.message ?? ''}`);
          live = true;
          await readBothTemperatures(`${brand}/${m.model}`, checks, pin, () => latest);
        } finally {
          session.stop();
          client.disconnectFromRoaster();
        }
      });
    } finally {
      await roaster.stop();
    }
  });
});

// The Kaleido row has no register map: BT and ET, and the roaster's own heater, fan and drum settings.
const KALEIDO_CHECKS: ChannelCheck[] = [
  { field: 'bt', source: 'bt', tolerance: 0.05 },
  { field: 'et', source: 'et', tolerance: 0.05 },
  { field: 'burner', source: 60, tolerance: 0 },
  { field: 'airPressure', source: 40, tolerance: 0 },
  { field: 'drumSpeed', source: 70, tolerance: 0 },
];

describe('Phidget models through the client, the library stood in', () => {
  it.each(named(byProtocol('phidget')))('$name', async ({ brand, m, name }) => {
    const source = dataSourceForMachine(machineOf(brand, m), 'dashboard');
    if (source.kind !== 'phidget') throw new Error(`${name} runs on ${source.kind}`);
    const fake = createFakePhidget22();
    const client = new PhidgetClient({ loadLibrary: async () => fake.library, timers: realTimers, log: () => undefined });
    let latest: Reading | null = null;
    client.onData((r) => (latest = r));
    try {
      expect(await client.connect({ ...source.settings, samplingInterval: 100 })).toBe(true);
      const pin = async (t: Temperatures) => {
        fake.sensorOn(source.settings.bt.channel).report(t.bt);
        fake.sensorOn(source.settings.et.channel).report(t.et);
        latest = null;
      };
      const checks: ChannelCheck[] = [
        { field: 'bt', source: 'bt', tolerance: 0.05 },
        { field: 'et', source: 'et', tolerance: 0.05 },
      ];
      await readBothTemperatures(`${brand}/${m.model}`, checks, pin, () => latest);
    } finally {
      await client.disconnect();
    }
  });
});

describe('models that are not connectable', () => {
  it('are listed as such, with nothing read', () => {
    const notConnectable = [...entries.values()].filter((e) => !e.connectable);
    for (const e of notConnectable) e.detail = 'not connectable';
    expect(notConnectable.find((e) => e.brand === 'Twino')).toMatchObject({ model: 'Ozstar', readsRight: false });
  });
});
