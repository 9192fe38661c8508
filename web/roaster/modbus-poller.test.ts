import { beforeEach, describe, expect, it } from 'vitest';

import { readTimeoutMs } from './modbus-frame';
import { ModbusPoller, type PollConfig } from './modbus-poller';
import type { Reading } from './reading';
import { SimpleSerial } from './simple-serial';
import { FakeDesktopHost, FakeRoaster, FakeSerialPort, FakeWebSerial, MemoryStore, type Misbehaviour } from './testing/fake-roaster';
import { ManualTime } from './testing/manual-time';

const config: PollConfig = {
  portName: '/dev/ttyUSB0',
  baudRate: 9600,
  parity: 'none',
  stopBits: 1,
  bt: { slaveId: 1, functionCode: 3, address: 0, dataType: 'int', scaleFactor: 0.1 },
  et: { slaveId: 1, functionCode: 3, address: 1, dataType: 'int', scaleFactor: 0.1 },
};
const INT_TIMEOUT = readTimeoutMs(9600, config.bt!);
const HOST_PAUSE = 5;

interface Rig {
  time: ManualTime;
  device: FakeRoaster;
  serial: SimpleSerial;
  readings: Reading[];
  host?: FakeDesktopHost;
  browser?: FakeWebSerial;
}

function rig(transport: 'desktop' | 'browser'): Rig {
  const time = new ManualTime();
  const device = new FakeRoaster(time);
  device.setInt(1, 3, 0, 2000);
  device.setInt(1, 3, 1, 2300);
  const host = transport === 'desktop' ? new FakeDesktopHost(time, device) : undefined;
  const browser = transport === 'browser' ? new FakeWebSerial() : undefined;
  if (browser) browser.choice = new FakeSerialPort(time, device, { usbVendorId: 0x0403, usbProductId: 0x6001 });
  const serial = new SimpleSerial({
    clock: time,
    timers: time,
    desktopHost: () => host ?? null,
    webSerial: () => browser ?? null,
    sessionStore: new MemoryStore(),
  });
  const readings: Reading[] = [];
  serial.onData((r) => readings.push(r));
  return { time, device, serial, readings, host, browser };
}

async function connected(transport: 'desktop' | 'browser', pollConfig = config): Promise<Rig> {
  const r = rig(transport);
  const done = r.serial.connect(pollConfig);
  await r.time.advance(0);
  expect(await done).toBe(true);
  return r;
}

describe('poll cycle against a misbehaving roaster', () => {
  it.each(['desktop', 'browser'] as const)('reads BT and ET once per cycle over the %s transport', async (transport) => {
    const { time, readings, device } = await connected(transport);
    await time.until(() => readings.length === 3);
    expect(readings.map((r) => [r.bt, r.et])).toEqual([[200, 230], [200, 230], [200, 230]]);
    expect(readings[0]).toMatchObject({ btRor: 0, etRor: 0 });
    expect(device.requests).toHaveLength(6);
  });

  it.each<[Misbehaviour, boolean]>([
    ['silence', false],
    ['short', false],
    ['badCrc', false],
    ['exception', false],
    ['split', true],
    ['trailing', true],
  ])('survives %s on the first BT read (accepted as it is: %s)', async (fault, accepted) => {
    for (const transport of ['desktop', 'browser'] as const) {
      const r = rig(transport);
      r.device.script = [fault];
      void r.serial.connect(config);
      await r.time.until(() => r.readings.length === 1);
      expect([transport, r.readings[0].bt, r.readings[0].et]).toEqual([transport, 200, 230]);
      // A rejected reply costs exactly one retry of BT; ET is read once.
      expect(r.device.requests).toHaveLength(accepted ? 2 : 3);
      await r.serial.disconnect();
    }
  });

  it('pays one per-read time-out for a lost reply and neither skips nor doubles a reading', async () => {
    const { time, readings, device } = await connected('desktop');
    await time.until(() => readings.length === 2);
    const normalPeriod = readings[1].timestamp - readings[0].timestamp;
    // Timestamps mark cycle starts: the third cycle loses its first BT reply and so starts the fourth late.
    device.script = ['silence'];
    await time.until(() => readings.length === 5);
    const periods = readings.slice(1).map((r, i) => r.timestamp - readings[i].timestamp);
    expect(periods).toEqual([normalPeriod, normalPeriod, normalPeriod + INT_TIMEOUT + HOST_PAUSE, normalPeriod]);
    expect(readings.map((r) => r.bt)).toEqual([200, 200, 200, 200, 200]);
    expect(device.requests).toHaveLength(11);
  });

  it('ends polling after ten silent cycles and reconnects 3 s later', async () => {
    const { time, readings, device, serial, host } = await connected('desktop');
    device.always = 'silence';
    let lostAt: number | null = null;
    serial.onDisconnect(() => (lostAt ??= time.now()));
    await time.until(() => lostAt !== null);
    // Nine failed cycles still report the last values; the tenth reports nothing.
    expect(readings).toHaveLength(9);
    expect(readings.every((r) => r.bt === 0 && r.btRor === 0)).toBe(true);
    expect(serial.isPolling()).toBe(false);
    expect(serial.isConnected()).toBe(false);
    expect(device.requests).toHaveLength(40);

    device.always = null;
    await time.until(() => host!.callsOf('connect_serial').length === 2);
    expect(host!.callsOf('connect_serial')[1].at - lostAt!).toBe(3000);
    await time.until(() => readings.length === 10);
    expect(readings[9].bt).toBe(200);
    expect(serial.isPolling()).toBe(true);
  });

  it('moves the reconnect to 6 s after a second loss that comes before the timer', async () => {
    const { time, device, serial, host } = await connected('desktop');
    device.always = 'silence';
    let lostAt: number | null = null;
    serial.onDisconnect(() => (lostAt ??= time.now()));
    await time.until(() => lostAt !== null);
    device.always = null;
    await time.advance(1000);
    serial.handleConnectionLost();
    const secondLoss = time.now();
    await time.advance(5999);
    expect(host!.callsOf('connect_serial')).toHaveLength(1);
    await time.advance(1);
    expect(host!.callsOf('connect_serial').map((c) => c.at)).toEqual([expect.any(Number), secondLoss + 6000]);
    expect(secondLoss - lostAt!).toBe(1000);
  });

  it('resets the failure count after a good cycle', async () => {
    const { time, readings, device, serial } = await connected('desktop');
    await time.until(() => readings.length === 1);
    // Nine failed cycles (two reads each for BT and ET), one good one, then nine failed again.
    device.script = [...Array(36).fill('silence'), null, null, ...Array(36).fill('silence')];
    await time.until(() => readings.length === 20, 60_000);
    expect(serial.isPolling()).toBe(true);
    expect(readings[10].bt).toBe(200);
  });
});

describe('readings and history', () => {
  let time: ManualTime;
  let values: { bt: number | null; et: number | null };
  let poller: ModbusPoller;
  let readings: Reading[];
  let pollConfig: PollConfig;

  beforeEach(() => {
    time = new ManualTime();
    values = { bt: 100, et: 150 };
    readings = [];
    pollConfig = { ...config, samplingInterval: 600 };
    poller = new ModbusPoller({
      clock: time,
      timers: time,
      config: () => pollConfig,
      readChannel: async (read) => (read.address === 0 ? values.bt : read.address === 1 ? values.et : read.address === 7 ? 42 : null),
      onLost: () => undefined,
    });
    poller.onData((r) => readings.push(r));
  });

  it('computes the rate of rise per minute with one decimal, 0 on the first cycle', async () => {
    poller.startPolling();
    await time.advance(0);
    values.bt = 101.5;
    values.et = 149.99;
    await time.advance(600);
    expect(readings.map((r) => [r.btRor, r.etRor])).toEqual([
      [0, 0],
      [150, -1],
    ]);
  });

  it('turns a °F controller into °C as it reads, so the rate of rise and history are in °C too', async () => {
    pollConfig = { ...pollConfig, temperatureUnit: 'F' };
    values.bt = 392;
    values.et = 446;
    poller.startPolling();
    await time.advance(0);
    values.bt = 401;
    await time.advance(600);
    expect(readings.map((r) => [r.bt, r.et, r.btRor])).toEqual([
      [200, 230, 0],
      // 9 °F in 0.6 s is 5 °C, 500 °C per minute.
      [205, 230, 500],
    ]);
    expect(poller.getHistory()[0]).toMatchObject({ bt: 200, et: 230 });
  });

  it('keeps one history entry per second at most, 1200 ms apart at a 600 ms cycle', async () => {
    poller.startPolling();
    await time.advance(600 * 5);
    expect(readings).toHaveLength(6);
    const times = poller.getHistory().map((h) => h.time);
    expect(times.slice(1).map((t, i) => t - times[i])).toEqual([1200, 1200]);
  });

  it('never holds more than 3600 entries, dropping the oldest', async () => {
    poller.restoreHistory(Array.from({ length: 3600 }, (_, i) => ({ time: i, bt: 1, et: 2, btRor: 0, etRor: 0 })));
    poller.startPolling();
    await time.advance(0);
    expect(poller.history).toHaveLength(3600);
    expect(poller.history[0].time).toBe(1);
    expect(poller.history.at(-1)).toMatchObject({ bt: 100, et: 150 });
  });

  it('keeps BT at 0 with only ET configured', async () => {
    pollConfig = { ...pollConfig, bt: undefined };
    poller.startPolling();
    await time.advance(1200);
    expect(readings.map((r) => [r.bt, r.btRor])).toEqual([
      [0, 0],
      [0, 0],
      [0, 0],
    ]);
  });

  it('reports control values only once configured and read', async () => {
    pollConfig = {
      ...pollConfig,
      gas: { slaveId: 1, functionCode: 3, address: 7, dataType: 'int', scaleFactor: 1 },
      airflow: { slaveId: 1, functionCode: 3, address: 8, dataType: 'int', scaleFactor: 1 },
    };
    poller.startPolling();
    await time.advance(0);
    expect(readings[0].gas).toBe(42);
    expect('airflow' in readings[0]).toBe(false);
    expect('drumSpeed' in readings[0]).toBe(false);
    expect(poller.getLatest()).toMatchObject({ gas: 42, airflow: null, drumSpeed: null });
  });

  it('swallows a throwing listener and still calls the others', async () => {
    const seen: number[] = [];
    poller.onData(() => {
      throw new Error('screen bug');
    });
    poller.onData((r) => seen.push(r.bt));
    poller.startPolling();
    await time.advance(600);
    expect(seen).toEqual([100, 100]);
    expect(poller.isPolling()).toBe(true);
  });

  it('stops and cancels the pending cycle', async () => {
    poller.startPolling();
    await time.advance(0);
    poller.stopPolling();
    await time.advance(5000);
    expect(readings).toHaveLength(1);
    expect(time.pendingCount()).toBe(0);
  });
});

describe('Modbus ASCII roasters', () => {
  it.each(['desktop', 'browser'] as const)('poll over the %s transport when the configuration says ASCII', async (transport) => {
    const r = rig(transport);
    r.device.serialType = 'ASCII';
    void r.serial.connect({ ...config, baudRate: 2400, serialType: 'ASCII', parity: 'even', dataBits: 7 });
    await r.time.until(() => r.readings.length === 1);
    expect([r.readings[0].bt, r.readings[0].et]).toEqual([200, 230]);
    expect(String.fromCharCode(...r.device.requests[0].bytes)).toBe(':010300000001FB\r\n');
  });
});
