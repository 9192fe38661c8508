import { describe, expect, it } from 'vitest';

import type { PageEvents } from './effects';
import type { PollConfig, PollHistoryEntry } from './modbus-poller';
import { SESSION_CONFIG_KEY, SESSION_HISTORY_KEY, SimpleSerial } from './simple-serial';
import { FakeDesktopHost, FakeRoaster, FakeSerialPort, FakeWebSerial, MemoryStore, type Misbehaviour } from './testing/fake-roaster';
import { ManualTime } from './testing/manual-time';

const config: PollConfig = {
  portName: '/dev/ttyUSB0 (USB Serial)',
  baudRate: 19200,
  parity: 'even',
  stopBits: 2,
  bt: { slaveId: 1, functionCode: 4, address: 0, dataType: 'int', scaleFactor: 0.1 },
};

class FakePage implements PageEvents {
  visible: (() => void)[] = [];
  unload: (() => void)[] = [];
  onVisible(listener: () => void) {
    this.visible.push(listener);
    return () => undefined;
  }
  onBeforeUnload(listener: () => void) {
    this.unload.push(listener);
    return () => undefined;
  }
}

function setUp(transport: 'desktop' | 'browser') {
  const time = new ManualTime();
  const device = new FakeRoaster(time);
  device.setInt(1, 4, 0, 1875);
  const host = new FakeDesktopHost(time, device);
  const browser = new FakeWebSerial();
  const store = new MemoryStore();
  const page = new FakePage();
  const logged: [string, unknown][] = [];
  const serial = new SimpleSerial({
    clock: time,
    timers: time,
    desktopHost: () => (transport === 'desktop' ? host : null),
    webSerial: () => (transport === 'browser' ? browser : null),
    sessionStore: store,
    page,
    log: (message, detail) => logged.push([message, detail]),
  });
  const port = (vendor?: number, product?: number) => new FakeSerialPort(time, device, { usbVendorId: vendor, usbProductId: product });
  return { time, device, host, browser, store, page, serial, port, logged };
}

describe('connecting in the desktop host', () => {
  it('closes any old link, then opens the port with the line settings', async () => {
    const { serial, host, store } = setUp('desktop');
    const connects: number[] = [];
    serial.onConnect(() => connects.push(1));
    expect(await serial.connect({ ...config, dataBits: undefined })).toBe(true);
    expect(host.calls.slice(0, 2).map((c) => [c.cmd, c.args])).toEqual([
      ['disconnect_serial', undefined],
      ['connect_serial', { port: '/dev/ttyUSB0 (USB Serial)', baudRate: 19200, parity: 'even', stopBits: 2, dataBits: 8 }],
    ]);
    expect(serial.isConnected()).toBe(true);
    expect(serial.isPolling()).toBe(true);
    expect(connects).toHaveLength(1);
    expect(JSON.parse(store.getItem(SESSION_CONFIG_KEY)!)).toEqual({ ...config, dataBits: undefined });
  });

  it('refuses a configuration without a port name without calling the host', async () => {
    const { serial, host } = setUp('desktop');
    expect(await serial.connect({ ...config, portName: undefined })).toBe(false);
    expect(host.calls).toEqual([]);
  });

  it('returns false when the host refuses the port, and stays unconnected', async () => {
    const { serial, host } = setUp('desktop');
    host.connectError = '시리얼 연결 실패: No such file or directory';
    expect(await serial.connect(config)).toBe(false);
    expect(serial.isConnected()).toBe(false);
    expect(serial.isPolling()).toBe(false);
  });

  it('keeps a live link untouched for an automatic connect to the same port', async () => {
    const { serial, host } = setUp('desktop');
    await serial.connect(config);
    const before = host.calls.length;
    expect(await serial.connect(config, true)).toBe(true);
    expect(host.calls.length).toBe(before);
    expect(await serial.connect({ ...config, portName: '/dev/ttyUSB1' }, true)).toBe(true);
    expect(host.callsOf('connect_serial').at(-1)?.args?.port).toBe('/dev/ttyUSB1');
  });

  it('lets only one connect run at a time', async () => {
    const { serial, host } = setUp('desktop');
    const first = serial.connect(config);
    const second = serial.connect(config);
    expect(await second).toBe(false);
    expect(await first).toBe(true);
    expect(host.callsOf('connect_serial')).toHaveLength(1);
  });

  it('disconnects: stops polling, closes the port, tells the listeners, keeps the saved configuration', async () => {
    const { serial, host, store } = setUp('desktop');
    await serial.connect(config);
    let told = 0;
    serial.onDisconnect(() => told++);
    await serial.disconnect();
    expect(host.calls.at(-1)?.cmd).toBe('disconnect_serial');
    expect([serial.isConnected(), serial.isPolling(), serial.getConfig(), told]).toEqual([false, false, null, 1]);
    expect(store.getItem(SESSION_CONFIG_KEY)).not.toBeNull();
  });

  it('wraps the port list and the roaster probe, with the exact argument names', async () => {
    const { serial, host } = setUp('desktop');
    expect(await serial.listSerialPorts()).toEqual(['/dev/ttyUSB0 (USB Serial)']);
    await serial.autoDetectRoaster(9600, 'None', 1, 1, 3, 0).catch(() => undefined);
    expect(host.callsOf('auto_detect_roaster')[0].args).toEqual({ baudRate: 9600, parity: 'None', stopBits: 1, slaveId: 1, functionCode: 3, address: 0 });
  });
});

describe('connecting in a browser', () => {
  it('opens the port chosen in the dialog with the line settings', async () => {
    const { serial, browser, port, time } = setUp('browser');
    const chosen = port(0x0403, 0x6001);
    browser.choice = chosen;
    const done = serial.connect(config);
    await time.advance(0);
    expect(await done).toBe(true);
    expect(chosen.opened).toEqual({ baudRate: 19200, dataBits: 8, stopBits: 2, parity: 'even' });
    expect(serial.isConnected()).toBe(true);
  });

  it('returns false when the dialog is cancelled', async () => {
    const { serial, browser } = setUp('browser');
    expect(await serial.connect(config)).toBe(false);
    expect(browser.dialogs).toBe(1);
  });

  it.each([
    ['the recognised second port', [undefined, 0x0403], 1],
    ['the first of two unrecognised ports', [0x1234, 0x5678], 0],
    ['the first of two recognised ports', [0x10c4, 0x0403], 0],
  ])('connects automatically to %s without a dialog', async (_name, vendors, index) => {
    const { serial, browser, port, time } = setUp('browser');
    browser.granted = vendors.map((v) => port(v));
    const done = serial.connect(config, true);
    await time.advance(0);
    expect(await done).toBe(true);
    expect(browser.granted.map((p) => p.openCount)).toEqual(vendors.map((_, i) => (i === index ? 1 : 0)));
    expect(browser.dialogs).toBe(0);
  });

  it('closes a port that is already open and waits 150 ms before opening it again', async () => {
    const { serial, browser, port, time } = setUp('browser');
    const busy = port(0x0403);
    await busy.open({ baudRate: 9600 });
    browser.granted = [busy];
    const start = time.now();
    const done = serial.connect(config, true);
    await time.advance(149);
    expect(busy.opened).toBeNull();
    await time.advance(1);
    expect(await done).toBe(true);
    expect([busy.closeCount, busy.openCount, time.now() - start]).toEqual([1, 2, 150]);
  });

  it('answers the port list and refuses the probe outside the desktop host', async () => {
    const { serial } = setUp('browser');
    expect(await serial.listSerialPorts()).toEqual(['브라우저에서 포트 선택 필요']);
    await expect(serial.autoDetectRoaster(9600, 'None', 1, 1, 3, 0)).rejects.toThrow('자동 감지는 데스크톱 앱에서만 지원됩니다');
  });

  it('says when there is no serial access at all', async () => {
    const time = new ManualTime();
    const serial = new SimpleSerial({ clock: time, timers: time, desktopHost: () => null, webSerial: () => null, sessionStore: new MemoryStore() });
    await expect(serial.listSerialPorts()).rejects.toThrow('시리얼 포트를 지원하지 않는 환경입니다');
    expect(await serial.connect(config)).toBe(false);
  });
});

describe('a port the user picked in a browser', () => {
  // A recognised adapter first, so the automatic pick alone would never take the second port.
  function twoGranted() {
    const setup = setUp('browser');
    const [first, second] = [setup.port(0x0403, 0x6001), setup.port(0x1234, 0x5678)];
    setup.browser.granted = [first, second];
    return { ...setup, first, second };
  }

  it.each([
    ['a user connect', false],
    ['an automatic connect', true],
  ])('is opened as given on %s, with no dialog', async (_name, auto) => {
    const { serial, browser, first, second, time } = twoGranted();
    const done = serial.connect(config, auto, second);
    await time.advance(0);
    expect(await done).toBe(true);
    expect([first.openCount, second.openCount, browser.dialogs]).toEqual([0, 1, 0]);
    expect(second.opened).toEqual({ baudRate: 19200, dataBits: 8, stopBits: 2, parity: 'even' });
  });

  it('replaces a live link on another port instead of keeping it', async () => {
    const { serial, first, second, time } = twoGranted();
    await serial.connect(config, true, first);
    const done = serial.connect(config, true, second);
    await time.advance(0);
    expect(await done).toBe(true);
    expect([first.opened, second.openCount]).toEqual([null, 1]);
  });

  it('is opened again by the reconnect after a loss', async () => {
    const { serial, first, second, time } = twoGranted();
    await serial.connect(config, false, second);
    serial.handleConnectionLost();
    expect(second.opened).toBeNull();
    await time.advance(3000);
    await time.until(() => serial.isConnected());
    expect([first.openCount, second.openCount]).toEqual([0, 2]);
  });

  it('gives way to the automatic pick once it is no longer granted', async () => {
    const { serial, browser, first, second, time } = twoGranted();
    await serial.connect(config, false, second);
    serial.handleConnectionLost();
    browser.granted = [first];
    await time.advance(3000);
    await time.until(() => serial.isConnected());
    expect([first.openCount, second.openCount]).toEqual([1, 1]);
  });
});

describe('lost connections', () => {
  it('backs off 3, 6, 12, 24 and 30 s as loss events come before the timer, and stops counting at five', async () => {
    const { serial, host, time } = setUp('desktop');
    await serial.connect(config);
    const reconnects = () => host.callsOf('connect_serial').length - 1;
    for (const delay of [3000, 6000, 12000, 24000]) {
      serial.handleConnectionLost();
      await time.advance(delay - 1);
      expect(reconnects()).toBe(0);
    }
    serial.handleConnectionLost();
    const fifth = time.now();
    await time.advance(1000);
    // A sixth loss finds five attempts made: the pending reconnect stays as it was.
    serial.handleConnectionLost();
    await time.advance(28_999);
    expect(reconnects()).toBe(0);
    await time.advance(1);
    expect(host.callsOf('connect_serial').at(-1)?.at).toBe(fifth + 30_000);
    expect(serial.isConnected()).toBe(true);
  });

  it('starts again at 3 s once a reconnect has succeeded', async () => {
    const { serial, host, time } = setUp('desktop');
    await serial.connect(config);
    serial.handleConnectionLost();
    serial.handleConnectionLost();
    await time.advance(6000);
    expect(serial.isConnected()).toBe(true);
    serial.handleConnectionLost();
    const lostAt = time.now();
    await time.advance(3000);
    expect(host.callsOf('connect_serial').at(-1)?.at).toBe(lostAt + 3000);
  });

  it('does not schedule a reconnect when no configuration was known', async () => {
    const { serial, time } = setUp('desktop');
    serial.handleConnectionLost();
    expect(time.pendingCount()).toBe(0);
  });

  it('treats a failed health check on becoming visible as a lost link', async () => {
    const { serial, page, device, time } = setUp('desktop');
    await serial.initialize();
    await serial.connect(config);
    await time.advance(10);
    device.always = 'silence';
    let lost = 0;
    serial.onDisconnect(() => lost++);
    page.visible.forEach((listener) => listener());
    await time.until(() => lost === 1);
    expect(serial.getSnapshot()).toMatchObject({ connected: false, reconnectPending: true });
  });
});

describe('validateConnection', () => {
  it('reads one register as an int with scale 1', async () => {
    const { serial, device, time } = setUp('desktop');
    expect(await serial.validateConnection(1, 4, 0)).toEqual({ valid: false, error: 'Not connected' });
    await serial.connect(config);
    serial.stopPolling();
    const valid = serial.validateConnection(1, 4, 0);
    await time.advance(100);
    expect(await valid).toEqual({ valid: true, value: 1875 });
    device.always = 'silence';
    const silent = serial.validateConnection(1, 4, 0);
    await time.advance(200);
    expect(await silent).toEqual({ valid: false, error: 'No response' });
  });
});

describe('why a read gave no value', () => {
  it.each<[Misbehaviour, string]>([
    ['silence', 'silent'],
    ['short', 'short'],
    ['badCrc', 'checksum'],
    ['exception', 'exception'],
  ])('logs %s on a check read as %s and still answers "No response"', async (fault, reason) => {
    const { serial, device, time, logged } = setUp('desktop');
    await serial.connect(config);
    serial.stopPolling();
    device.always = fault;
    const check = serial.validateConnection(1, 4, 0);
    await time.advance(200);
    expect(await check).toEqual({ valid: false, error: 'No response' });
    expect(logged.at(-1)?.[1]).toEqual({ slaveId: 1, functionCode: 4, address: 0, reason });
  });

  it('logs the temperature reads\' last failures when silent cycles end the link', async () => {
    const { serial, device, time, logged } = setUp('desktop');
    await serial.connect({ ...config, gas: { slaveId: 1, functionCode: 4, address: 9, dataType: 'int', scaleFactor: 1 } });
    await time.advance(10);
    device.always = 'badCrc';
    let lost = 0;
    serial.onDisconnect(() => lost++);
    await time.until(() => lost === 1);
    expect(logged.map(([, detail]) => detail)).toEqual([{ bt: 'checksum', et: null }]);
  });
});

describe('page session', () => {
  const history = (n: number): PollHistoryEntry[] => Array.from({ length: n }, (_, i) => ({ time: i, bt: i, et: i, btRor: 0, etRor: 0 }));

  it('restores the history and reconnects to the saved port after a reload in the desktop host', async () => {
    const { serial, store, host } = setUp('desktop');
    store.setItem(SESSION_HISTORY_KEY, JSON.stringify(history(3)));
    store.setItem(SESSION_CONFIG_KEY, JSON.stringify(config));
    await serial.initialize();
    expect(serial.getHistory().map((h) => h.time)).toEqual([0, 1, 2]);
    expect(host.callsOf('connect_serial')).toHaveLength(1);
    expect(serial.isConnected()).toBe(true);
  });

  it('restores a browser link only when a port is granted', async () => {
    const { serial, store, browser, port, time } = setUp('browser');
    store.setItem(SESSION_CONFIG_KEY, JSON.stringify(config));
    await serial.initialize();
    expect(serial.isConnected()).toBe(false);
    expect(browser.dialogs).toBe(0);
    browser.granted = [port(0x1a86)];
    const again = serial.initialize();
    await time.advance(0);
    await again;
    expect(serial.isConnected()).toBe(true);
  });

  it.each([
    ['the last 1800 entries', Infinity, 1800],
    ['the last 600 when 1800 do not fit', 60_000, 600],
    ['nothing when even 600 do not fit', 1000, 0],
  ])('saves %s at unload', async (_name, quota, saved) => {
    const { serial, store, page } = setUp('desktop');
    serial.history.push(...history(2500));
    await serial.initialize();
    store.quota = quota;
    page.unload.forEach((listener) => listener());
    const kept = JSON.parse(store.getItem(SESSION_HISTORY_KEY) ?? '[]') as PollHistoryEntry[];
    expect(kept).toHaveLength(saved);
    if (saved) expect(kept.at(-1)?.time).toBe(2499);
  });
});
