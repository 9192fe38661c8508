import { describe, expect, it } from 'vitest';

import { getCatalogModel, type CatalogModel } from './catalog';
import { pollConfigFromCatalogModel, pollConfigFromSimpleMap, serialCatalogModels, DEFAULT_SIMPLE_INT_MAP } from './poll-plan';
import { RoasterBench } from './roaster-bench';
import { SimpleSerial } from './simple-serial';
import { FakeDesktopHost, FakeRoaster, MemoryStore } from './testing/fake-roaster';
import { ManualTime } from './testing/manual-time';

const base: CatalogModel = {
  model: 'X',
  label: 'X',
  protocol: 'modbus-rtu',
  connectionType: 'serial',
  supported: true,
  baudRate: 19200,
  parity: 'Even',
  stopBits: 2,
  bt: { slaveId: 1, functionCode: 3, address: 10, scaleFactor: 0.1, dataType: 'int' },
  et: { slaveId: 2, functionCode: 4, address: 20, scaleFactor: 1, dataType: 'float' },
};

describe('poll plans from catalogue models', () => {
  it.each([
    ['line settings and channels', base, {}, { baudRate: 19200, parity: 'even', stopBits: 2, dataBits: 8, serialType: 'RTU' }],
    ['ASCII framing from the protocol', { ...base, protocol: 'modbus-ascii', dataBits: 7 } as CatalogModel, {}, { serialType: 'ASCII', dataBits: 7 }],
    ['a chosen baud rate and port win', base, { baudRate: 9600, portName: 'p' }, { baudRate: 9600, portName: 'p' }],
    ['control channels under their reading names', { ...base, air: base.bt, drum: base.et }, {}, { airflow: { ...base.bt! }, drumSpeed: { ...base.et! } }],
  ] as const)('%s', (_name, model, overrides, expected) => {
    const plan = pollConfigFromCatalogModel(model, overrides);
    expect(plan).toMatchObject(expected);
    expect(plan?.bt).toEqual(base.bt);
    expect(plan?.et).toEqual(base.et);
  });

  it('leaves out a value the roaster does not offer on the bus (slave 0)', () => {
    const plan = pollConfigFromCatalogModel({ ...base, gas: { ...base.bt!, slaveId: 0 } });
    expect(plan).not.toHaveProperty('gas');
  });

  it.each([
    ['a network model', { ...base, protocol: 'modbus-tcp', connectionType: 'tcp' }],
    ['a serial model without ET', { ...base, et: undefined }],
    ['a Phidget board', { ...base, protocol: 'phidget', connectionType: 'phidget' }],
  ] as const)('makes no serial plan for %s', (_name, model) => {
    expect(pollConfigFromCatalogModel(model as CatalogModel)).toBeNull();
  });

  it('lists only models a serial plan can be made from, and every real one yields a plan', () => {
    const listed = serialCatalogModels();
    expect(listed.length).toBeGreaterThan(0);
    for (const ref of listed) expect(pollConfigFromCatalogModel(getCatalogModel(ref.brand, ref.model)!), ref.model).not.toBeNull();
    expect(listed.some((m) => getCatalogModel(m.brand, m.model)?.connectionType !== 'serial')).toBe(false);
  });
});

describe('the simple int map', () => {
  it('reads BT and ET as int words of one slave and function', () => {
    const plan = pollConfigFromSimpleMap({ ...DEFAULT_SIMPLE_INT_MAP, slaveId: 3, functionCode: 4, btAddress: 7, etAddress: 9 });
    expect(plan.bt).toEqual({ slaveId: 3, functionCode: 4, address: 7, dataType: 'int', scaleFactor: 0.1 });
    expect(plan.et).toEqual({ slaveId: 3, functionCode: 4, address: 9, dataType: 'int', scaleFactor: 0.1 });
    expect(plan).toMatchObject({ baudRate: 9600, parity: 'none', stopBits: 1, dataBits: 8 });
  });
});

function setUp() {
  const time = new ManualTime();
  const device = new FakeRoaster(time);
  device.setInt(1, 3, 0, 1874);
  device.setInt(1, 3, 1, 2152);
  const host = new FakeDesktopHost(time, device);
  const serial = new SimpleSerial({
    clock: time,
    timers: time,
    desktopHost: () => host,
    webSerial: () => null,
    sessionStore: new MemoryStore(),
  });
  const bench = new RoasterBench(serial, time);
  return { time, device, host, serial, bench, driver: bench.asDriver() };
}

describe('the connection bench', () => {
  it('connects with the simple map and keeps each reading with its cycle time', async () => {
    const { time, bench, driver, host } = setUp();
    expect(await driver.connect({ port: host.ports[0], samplingInterval: 200 })).toBe(true);
    await time.until(() => driver.readings().length >= 2);
    const [first, second] = driver.readings();
    expect(first).toMatchObject({ btRor: 0, etRor: 0 });
    expect(first.bt).toBeCloseTo(187.4, 9);
    expect(first.et).toBeCloseTo(215.2, 9);
    // Two transfers, each with the host's 5 ms pause before writing.
    expect(first.cycleMs).toBeGreaterThanOrEqual(10);
    expect(second.timestamp - first.timestamp).toBe(first.cycleMs + 200);
    expect(bench.getSnapshot()).toMatchObject({ connected: true, polling: true, readingCount: 2, error: null });
    expect(driver.state().events.map((e) => e.kind)).toEqual(['disconnect', 'connect']);
  });

  it('reports a model that has no serial plan, and a refused port, as errors', async () => {
    const { host, driver } = setUp();
    expect(await driver.connect({ port: host.ports[0], brand: 'No Such Brand', model: 'X' })).toBe(false);
    expect(driver.state().error).toEqual({ kind: 'unknownModel', detail: 'No Such Brand / X' });
    host.connectError = '시리얼 연결 실패: busy';
    expect(await driver.connect({ port: host.ports[0] })).toBe(false);
    expect(driver.state()).toMatchObject({ connected: false, error: { kind: 'connectFailed' } });
  });

  it('stops and restarts polling, and the lost-link hook schedules the reconnect', async () => {
    const { time, driver, host } = setUp();
    await driver.connect({ port: host.ports[0], samplingInterval: 200 });
    await time.until(() => driver.readings().length >= 1);
    driver.stop();
    const held = driver.readings().length;
    await time.advance(2000);
    expect(driver.readings()).toHaveLength(held);
    driver.start();
    await time.until(() => driver.readings().length > held);
    driver.loseConnection();
    expect(driver.state()).toMatchObject({ connected: false, polling: false, reconnectPending: true });
    await time.until(() => driver.state().connected, 3500);
    expect(driver.state().events.map((e) => e.kind).slice(-2)).toEqual(['disconnect', 'connect']);
  });

  it('hands out copies, so a caller cannot change what it keeps', async () => {
    const { time, driver, host } = setUp();
    await driver.connect({ port: host.ports[0] });
    await time.until(() => driver.readings().length >= 1);
    driver.readings()[0].bt = -1;
    expect(driver.readings()[0].bt).toBeCloseTo(187.4, 9);
    driver.clearReadings();
    expect(driver.readings()).toEqual([]);
  });
});
