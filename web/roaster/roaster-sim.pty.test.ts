// SimpleSerial and its Modbus master against the real roaster-sim on a pseudo-terminal: real bytes, real
// wire pacing, real faults. Only the port object is Node's stand-in for the browser's.
import { afterEach, describe, expect, it } from 'vitest';

import { getCatalogModel } from './catalog';
import { realTimers, systemClock } from './effects';
import type { ByteOrder } from './modbus-frame';
import type { PollConfig } from './modbus-poller';
import type { Reading } from './reading';
import { SimpleSerial } from './simple-serial';
import { MemoryStore } from './testing/fake-roaster';
import { PtyPort, PtyWebSerial } from './testing/pty-port';
import { CATALOG_PATH, RoasterSim, roasterSimPath } from './testing/roaster-sim-process';

const executable = roasterSimPath();

// The poll plan a machine profile would make from a catalogue model.
function pollConfigOf(brand: string, model: string, byteOrder?: ByteOrder): PollConfig {
  const m = getCatalogModel(brand, model);
  if (!m?.bt || !m.et || !m.baudRate) throw new Error(`${brand} / ${model} is no serial Modbus model`);
  const read = (reg: typeof m.bt) => ({ ...reg!, byteOrder, dataType: reg!.dataType });
  return {
    baudRate: m.baudRate,
    parity: (m.parity ?? 'None').toLowerCase() as PollConfig['parity'],
    stopBits: m.stopBits,
    dataBits: m.dataBits,
    serialType: m.serialType,
    samplingInterval: 100,
    bt: read(m.bt),
    et: read(m.et),
  };
}

let sim: RoasterSim | null = null;
let serial: SimpleSerial | null = null;

afterEach(async () => {
  await serial?.disconnect();
  await sim?.stop();
  serial = null;
  sim = null;
});

async function start(args: string[], pollConfig: PollConfig) {
  sim = await RoasterSim.start(executable!, [...args, '--catalog', CATALOG_PATH]);
  await sim.command('set bt 187.4');
  await sim.command('set et 215.2');
  const port = new PtyPort(sim.pty);
  serial = new SimpleSerial({
    clock: systemClock,
    timers: realTimers,
    desktopHost: () => null,
    webSerial: () => new PtyWebSerial(port),
    sessionStore: new MemoryStore(),
  });
  const readings: Reading[] = [];
  serial.onData((r) => readings.push(r));
  expect(await serial.connect(pollConfig)).toBe(true);
  return { sim, serial, port, readings };
}

async function until(condition: () => boolean, limitMs = 10_000): Promise<void> {
  const end = Date.now() + limitMs;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`condition not met within ${limitMs} ms`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

describe.skipIf(!executable)('SimpleSerial against roaster-sim on a pty', () => {
  it.each([
    ['Berto', 'Autonics_Control'],
    ['BellaTW', 'EVO'],
    ['Coffee-Tech', 'FZ94'],
    ['Daetgen', 'DR'],
    ['Opp', 'MR'],
  ])('polls %s / %s at its catalogue line settings and framing', async (brand, model) => {
    const { readings } = await start(['--brand', brand, '--model', model], pollConfigOf(brand, model));
    await until(() => readings.length >= 2);
    expect(readings[0].bt).toBeCloseTo(187.4, 5);
    expect(readings[0].et).toBeCloseTo(215.2, 5);
    expect(readings[0].btRor).toBe(0);
  });

  it.each<ByteOrder>(['ABCD', 'CDAB', 'BADC', 'DCBA'])('reads floats in word order %s', async (order) => {
    const { readings } = await start(['--brand', 'Ambex', '--model', 'YM', '--word-order', order], pollConfigOf('Ambex', 'YM', order));
    await until(() => readings.length >= 1);
    expect(readings[0].bt).toBeCloseTo(187.4, 4);
    expect(readings[0].et).toBeCloseTo(215.2, 4);
  });

  it('reads a °F controller in °F', async () => {
    const { readings } = await start(['--brand', 'San Franciscan', '--model', 'SF'], pollConfigOf('San Franciscan', 'SF'));
    await until(() => readings.length >= 1);
    expect(readings[0].bt).toBeCloseTo(369.32, 3);
  });

  it.each([
    ['drop 1', true],
    ['trailing 3', true],
    ['split 20', true],
    ['badcrc on', false],
    ['wrongid on', false],
    ['bytecount 4', false],
    ['exception on 2', false],
    ['truncate 4', false],
  ])('reads through "%s" (the reply still counts: %s)', async (fault, tolerated) => {
    const { sim, readings, serial } = await start(['--brand', 'Berto', '--model', 'Autonics_Control'], pollConfigOf('Berto', 'Autonics_Control'));
    await until(() => readings.length >= 1);
    await sim.command(fault);
    await sim.command('set bt 195');
    const from = readings.length;
    await until(() => readings.length >= from + 4);
    const during = readings.slice(from + 1).map((r) => Math.round(r.bt * 10) / 10);
    // A rejected reply never becomes a value: the last good one stands until the roaster answers properly.
    expect(during).toEqual(during.map(() => (tolerated ? 195 : 187.4)));
    if (fault !== 'drop 1') await sim.command(`${fault.split(' ')[0]} off`);
    await until(() => Math.abs((readings.at(-1)?.bt ?? 0) - 195) < 1e-6);
    expect(serial.isPolling()).toBe(true);
  });

  it('drops a silent roaster after ten cycles and reconnects when it answers again', async () => {
    const { sim, readings, serial } = await start(['--brand', 'Berto', '--model', 'Autonics_Control'], pollConfigOf('Berto', 'Autonics_Control'));
    await until(() => readings.length >= 1);
    let lostAt = 0;
    let reconnectedAt = 0;
    serial.onDisconnect(() => (lostAt ||= Date.now()));
    serial.onConnect(() => (reconnectedAt ||= Date.now()));
    await sim.command('silence on');
    await until(() => lostAt > 0, 15_000);
    expect(serial.isPolling()).toBe(false);
    await sim.command('silence off');
    await until(() => reconnectedAt > 0, 6_000);
    expect(reconnectedAt - lostAt).toBeGreaterThanOrEqual(3000);
    const after = readings.length;
    await until(() => readings.length > after);
    expect(readings.at(-1)?.bt).toBeCloseTo(187.4, 5);
  }, 30_000);
});
