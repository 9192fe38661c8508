import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { phidgetSettingsOf, type StoredPhidgetSettings } from './phidget-settings';
import type { Reading } from '../reading';
import { createFakePhidget22, type FakeBehaviour } from './fake-phidget22';
import { getPhidgetClient } from './page-phidget';
import { convertTemperature, PhidgetClient } from './phidget-client';

beforeEach(() => {
  vi.useFakeTimers({ now: 1_700_000_000_000 });
});
afterEach(() => {
  vi.useRealTimers();
});

function setup(behaviour: FakeBehaviour = {}, stored: StoredPhidgetSettings = {}) {
  const fake = createFakePhidget22(behaviour);
  const loadLibrary = vi.fn(() => Promise.resolve(fake.library));
  const log = vi.fn();
  const client = new PhidgetClient({ loadLibrary, log });
  const readings: Reading[] = [];
  client.onData((reading) => readings.push(reading));
  const settings = phidgetSettingsOf(stored);
  return { fake, client, readings, log, loadLibrary, settings, bt: () => fake.sensorOn(0), et: () => fake.sensorOn(1) };
}

async function connected(behaviour: FakeBehaviour = {}, stored: StoredPhidgetSettings = {}) {
  const t = setup(behaviour, stored);
  expect(await t.client.connect(t.settings)).toBe(true);
  return t;
}

describe('convertTemperature', () => {
  it.each([
    { measured: 200, offset: -1.5, unit: 'F', expected: 389.3 },
    { measured: 200, offset: 0, unit: 'C', expected: 200 },
    { measured: 100, offset: 0.26, unit: 'C', expected: 100.3 },
    { measured: 25.04, offset: 0, unit: 'C', expected: 25 },
    { measured: -40, offset: 0, unit: 'F', expected: -40 },
    { measured: 0, offset: 10, unit: 'F', expected: 50 },
  ] as const)('$measured °C, offset $offset, unit $unit → $expected', ({ measured, offset, unit, expected }) => {
    expect(convertTemperature(measured, { offset, unit })).toBe(expected);
  });
});

describe('connecting', () => {
  it('loads the library only when connecting, once per connect', async () => {
    const t = setup();
    expect(t.loadLibrary).not.toHaveBeenCalled();
    await t.client.connect(t.settings);
    expect(t.loadLibrary).toHaveBeenCalledTimes(1);
  });

  it('opens the server connection and each enabled channel as configured', async () => {
    const t = await connected(
      {},
      {
        serverAddress: '127.0.0.1',
        serverPort: 5661,
        samplingInterval: 250,
        bt: { channel: 2, hubId: 3 },
        et: { channel: 1, hubId: 0 },
      },
    );
    expect(t.fake.connections).toHaveLength(1);
    expect(t.fake.connections[0].options).toMatchObject({ hostname: '127.0.0.1', port: 5661 });
    expect(t.fake.sensors.map((s) => [s.channel, s.hubPort, s.dataInterval, s.openTimeout])).toEqual([
      [2, 3, 250, 5000],
      [1, 0, 250, 5000],
    ]);
    expect(t.client.isConnected()).toBe(true);
  });

  it('opens no channel for a disabled role', async () => {
    const t = await connected({}, { et: { enabled: false } });
    expect(t.fake.sensors.map((s) => s.channel)).toEqual([0]);
  });

  it('keeps the connection when the board refuses the data interval', async () => {
    const t = await connected({ rejectDataInterval: true });
    expect(t.client.isConnected()).toBe(true);
    expect(t.log).toHaveBeenCalled();
  });

  it('connecting again closes the previous channels and connection first', async () => {
    const t = await connected();
    const [oldBt, oldEt] = t.fake.sensors;
    expect(await t.client.connect(t.settings)).toBe(true);
    expect([oldBt.closed, oldEt.closed, t.fake.connections[0].closed]).toEqual([1, 1, 1]);
    expect(t.fake.connections).toHaveLength(2);
    // A late value on an old channel must not feed the new session.
    oldBt.onTemperatureChange?.(500);
    t.et().report(100);
    await vi.advanceTimersByTimeAsync(2000);
    expect(t.readings).toEqual([]);
  });

  it('a second connect while the first is still opening wins, and the first leaves nothing open', async () => {
    const t = setup({ open: { 0: 'library-timeout' } });
    const first = t.client.connect(t.settings);
    await vi.advanceTimersByTimeAsync(1000);
    const second = t.client.connect({ ...t.settings, bt: { ...t.settings.bt, channel: 2 } });
    await vi.advanceTimersByTimeAsync(5000);
    expect([await first, await second]).toEqual([false, true]);
    expect(t.client.isConnected()).toBe(true);
    expect(t.fake.connections.map((c) => c.closed)).toEqual([1, 0]);
    expect(t.fake.sensors.map((s) => [s.channel, s.closed])).toEqual([
      [0, 1],
      [2, 0],
      [1, 0],
    ]);
  });

  it('getPhidgetClient hands out one client per page', () => {
    expect(getPhidgetClient()).toBe(getPhidgetClient());
  });
});

describe('failed connects clean up and return false', () => {
  it.each([
    { name: 'server refused', behaviour: { serverRefuses: true }, waitMs: 0, sensorsOpened: 0 },
    { name: 'BT open times out in the library', behaviour: { open: { 0: 'library-timeout' } }, waitMs: 5000, sensorsOpened: 1 },
    { name: 'ET open never settles', behaviour: { open: { 1: 'hang' } }, waitMs: 5000, sensorsOpened: 2 },
  ] satisfies { name: string; behaviour: FakeBehaviour; waitMs: number; sensorsOpened: number }[])(
    '$name',
    async ({ behaviour, waitMs, sensorsOpened }) => {
      const t = setup(behaviour);
      const outcome = vi.fn();
      void t.client.connect(t.settings).then(outcome);
      if (waitMs > 0) {
        await vi.advanceTimersByTimeAsync(waitMs - 1);
        expect(outcome).not.toHaveBeenCalled();
      }
      await vi.advanceTimersByTimeAsync(1);
      expect(outcome).toHaveBeenCalledWith(false);
      expect(t.client.isConnected()).toBe(false);
      expect(t.fake.connections[0].closed).toBe(1);
      expect(t.fake.sensors).toHaveLength(sensorsOpened);
      for (const sensor of t.fake.sensors) expect(sensor.closed).toBe(1);
      expect(t.log).toHaveBeenCalled();
      expect(vi.getTimerCount()).toBe(0);
    },
  );

  it('a library that cannot be loaded', async () => {
    const log = vi.fn();
    const client = new PhidgetClient({ loadLibrary: () => Promise.reject(new Error('chunk failed')), log });
    expect(await client.connect(phidgetSettingsOf(null))).toBe(false);
    expect(client.isConnected()).toBe(false);
    expect(log).toHaveBeenCalledWith(expect.stringContaining('[Phidget]'), 'chunk failed');
  });
});

describe('emission', () => {
  it('emits only once both channels have reported; the first reading has zero rates', async () => {
    const t = await connected();
    t.bt().report(150);
    await vi.advanceTimersByTimeAsync(3000);
    expect(t.readings).toEqual([]);
    t.et().report(220);
    await vi.advanceTimersByTimeAsync(500);
    expect(t.readings).toEqual([{ bt: 150, et: 220, btRor: 0, etRor: 0, timestamp: Date.now() }]);
  });

  it('rates of rise are the change since the previous emission per minute', async () => {
    const t = await connected({}, { samplingInterval: 1000 });
    t.bt().report(100);
    t.et().report(200);
    await vi.advanceTimersByTimeAsync(1000);
    t.bt().report(100.5);
    t.et().report(199.9);
    await vi.advanceTimersByTimeAsync(1000);
    // Between emissions nothing new arrives: the rate falls back to 0.
    await vi.advanceTimersByTimeAsync(1000);
    expect(t.readings.map((r) => [r.bt, r.et, r.btRor, r.etRor])).toEqual([
      [100, 200, 0, 0],
      [100.5, 199.9, 30, -6],
      [100.5, 199.9, 0, 0],
    ]);
    expect(t.readings[1].timestamp - t.readings[0].timestamp).toBe(1000);
  });

  it('values are converted with each channel’s offset and unit', async () => {
    const t = await connected({}, { bt: { offset: -1.5, unit: 'F' }, et: { offset: 2 } });
    t.bt().report(200);
    t.et().report(180);
    await vi.advanceTimersByTimeAsync(500);
    expect(t.readings[0]).toMatchObject({ bt: 389.3, et: 182 });
  });

  it('with one channel disabled nothing is emitted', async () => {
    const t = await connected({}, { et: { enabled: false } });
    t.bt().report(150);
    await vi.advanceTimersByTimeAsync(3000);
    expect(t.readings).toEqual([]);
    expect(t.client.isConnected()).toBe(true);
  });

  it('a reconnect starts afresh: values, reported flags and previous values are forgotten', async () => {
    const t = await connected();
    t.bt().report(100);
    t.et().report(200);
    await vi.advanceTimersByTimeAsync(500);
    await t.client.disconnect();
    expect(await t.client.connect(t.settings)).toBe(true);
    t.bt().report(180);
    await vi.advanceTimersByTimeAsync(1000);
    expect(t.readings).toHaveLength(1);
    t.bt().report(185);
    t.et().report(210);
    await vi.advanceTimersByTimeAsync(500);
    expect(t.readings[1]).toMatchObject({ bt: 185, et: 210, btRor: 0, etRor: 0 });
  });

  it('a listener that throws does not stop the others; unsubscribing stops delivery', async () => {
    const t = await connected();
    t.client.onData(() => {
      throw new Error('listener bug');
    });
    const later = vi.fn();
    const unsubscribe = t.client.onData(later);
    t.bt().report(1);
    t.et().report(2);
    await vi.advanceTimersByTimeAsync(500);
    unsubscribe();
    await vi.advanceTimersByTimeAsync(500);
    expect(t.readings).toHaveLength(2);
    expect(later).toHaveBeenCalledTimes(1);
  });
});

describe('staleness ends the connection', () => {
  it.each([
    { case: 'sampling 500, data stops', samplingInterval: 500, reports: true, aliveAt: 6000, goneAt: 6500 },
    { case: 'sampling 500, no value ever', samplingInterval: 500, reports: false, aliveAt: 8000, goneAt: 8500 },
    { case: 'sampling 2000, data stops', samplingInterval: 2000, reports: true, aliveAt: 10000, goneAt: 12000 },
    { case: 'sampling 2000, no value ever', samplingInterval: 2000, reports: false, aliveAt: 8000, goneAt: 10000 },
  ])('$case: alive at $aliveAt ms, gone at $goneAt ms', async ({ samplingInterval, reports, aliveAt, goneAt }) => {
    const t = await connected({}, { samplingInterval });
    const drops = vi.fn();
    t.client.onDisconnect(drops);
    if (reports) {
      t.bt().report(100);
      t.et().report(200);
    }
    await vi.advanceTimersByTimeAsync(aliveAt);
    expect(t.client.isConnected()).toBe(true);
    await vi.advanceTimersByTimeAsync(goneAt - aliveAt);
    expect(t.client.isConnected()).toBe(false);
    expect(drops).toHaveBeenCalledTimes(1);
    expect(t.fake.sensors.map((s) => s.closed)).toEqual([1, 1]);
    expect(t.fake.connections[0].closed).toBe(1);
    expect(t.log).toHaveBeenCalledWith(expect.stringContaining('데이터 수신'), expect.anything());
    expect(vi.getTimerCount()).toBe(0);
  });

  it('steady data keeps the connection for good', async () => {
    const t = await connected();
    for (let i = 0; i < 40; i += 1) {
      t.bt().report(100 + i);
      t.et().report(200);
      await vi.advanceTimersByTimeAsync(500);
    }
    expect(t.client.isConnected()).toBe(true);
    expect(t.readings).toHaveLength(40);
  });
});

describe('connect and disconnect reports', () => {
  it('reports a connect that succeeded and the let-go of a connected client only', async () => {
    const t = setup({ serverRefuses: true });
    const events: string[] = [];
    t.client.onConnect(() => events.push('connect'));
    t.client.onDisconnect(() => events.push('disconnect'));
    expect(await t.client.connect(t.settings)).toBe(false);
    expect(events).toEqual([]);
    const ok = setup();
    ok.client.onConnect(() => events.push('connect'));
    ok.client.onDisconnect(() => events.push('disconnect'));
    await ok.client.connect(ok.settings);
    // Connecting again lets go of the first connection first.
    await ok.client.connect(ok.settings);
    await ok.client.disconnect();
    await ok.client.disconnect();
    expect(events).toEqual(['connect', 'disconnect', 'connect', 'disconnect']);
  });
});

describe('disconnect', () => {
  it('closes everything and ignores errors from the library', async () => {
    const t = await connected();
    t.bt().close = () => Promise.reject(new Error('already closed'));
    t.fake.connections[0].close = () => {
      throw new Error('socket gone');
    };
    await expect(t.client.disconnect()).resolves.toBeUndefined();
    expect(t.client.isConnected()).toBe(false);
    expect(t.et().closed).toBe(1);
    expect(vi.getTimerCount()).toBe(0);
  });
});
