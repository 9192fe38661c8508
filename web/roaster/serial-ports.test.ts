import { describe, expect, it } from 'vitest';

import { createSerialPorts, getConnectionErrorMessage, LAST_PORT_SETTINGS_KEY, unsupportedBrowserMessage } from './serial-ports';
import { FakeRoaster, FakeSerialPort, FakeWebSerial, MemoryStore } from './testing/fake-roaster';
import { ManualTime } from './testing/manual-time';
import { describePort, getRecommendedBaudRate, getRoasterInfo, portDisplayName, sortPortsByRelevance, type UsbInfo } from './usb-adapters';

describe('adapter lookup', () => {
  it.each([
    [0x0403, 0x6001, 'FTDI FT232R'],
    [0x0403, 0x6015, 'FTDI (Probat, Diedrich)'],
    [0x0403, undefined, 'FTDI (Probat, Diedrich)'],
    [0x10c4, undefined, 'Silicon Labs (Aillio, HotTop)'],
    [0x10c4, 0xea61, 'CP2104'],
    [0x06c2, 0x0038, 'Phidget 1048'],
    // Phidget has no vendor-wide entry: the first entry of that vendor stands in.
    [0x06c2, 0x9999, 'Artisan/Phidget'],
    [0x1a86, 0x7523, 'CH340'],
    [0x0483, 0x5740, 'STM32'],
    [0x1234, 0x5678, null],
    [undefined, 0x6001, null],
  ])('%s:%s is %s', (vendor, product, name) => {
    expect(getRoasterInfo(vendor, product)?.name ?? null).toBe(name);
  });

  it.each<[UsbInfo, number, string]>([
    [{ usbVendorId: 0x0403, usbProductId: 0x6001 }, 0, 'FTDI FT232R (FTDI FT232R chip)'],
    [{ usbVendorId: 0x0403, usbProductId: 0x6015 }, 0, 'FTDI (Probat, Diedrich) (FTDI USB-Serial adapter)'],
    [{ usbVendorId: 0x10c4 }, 0, 'Silicon Labs (Aillio, HotTop) (Silicon Labs CP210x)'],
    [{ usbVendorId: 0x1234, usbProductId: 0x5678 }, 0, 'USB Serial Device (1234:5678)'],
    [{ usbVendorId: 0xabc }, 0, 'USB Serial Device (0ABC:????)'],
    [{}, 2, 'Serial Port 3'],
  ])('names %j at position %i %j', (info, position, name) => {
    expect(portDisplayName(info, position)).toBe(name);
  });
});

describe('relevance and baud rate', () => {
  const last = { vendorId: 0x1234, productId: 0x5678, baudRate: 38400, timestamp: 5000 };
  const ports = [
    describePort('unknown', { usbVendorId: 0x9999 }, 0, last),
    describePort('ftdi', { usbVendorId: 0x0403, usbProductId: 0x6001 }, 1, last),
    describePort('plain', {}, 2, last),
    describePort('last', { usbVendorId: 0x1234, usbProductId: 0x5678 }, 3, last),
    describePort('ch340', { usbVendorId: 0x1a86 }, 4, last),
  ];

  it('puts the last used port first, then recognised adapters, else keeps the order', () => {
    expect(sortPortsByRelevance(ports).map((p) => p.port)).toEqual(['last', 'ftdi', 'ch340', 'unknown', 'plain']);
    expect(ports.map((p) => p.port)).toEqual(['unknown', 'ftdi', 'plain', 'last', 'ch340']);
  });

  it('orders several last-used ports by recency', () => {
    const older = { ...describePort('older', {}, 0, null), lastConnected: 1000 };
    const newer = { ...describePort('newer', {}, 1, null), lastConnected: 2000 };
    expect(sortPortsByRelevance([older, newer]).map((p) => p.port)).toEqual(['newer', 'older']);
  });

  it('matches the last port by vendor, and by product when one was stored', () => {
    expect(ports[3].lastConnected).toBe(5000);
    expect(describePort('x', { usbVendorId: 0x1234, usbProductId: 1 }, 0, last).lastConnected).toBeUndefined();
    expect(describePort('x', { usbVendorId: 0x1234, usbProductId: 1 }, 0, { ...last, productId: undefined }).lastConnected).toBe(5000);
  });

  it.each([
    ['a recognised adapter', 1, 9600],
    ['the last used unrecognised port', 3, 38400],
    ['an unrecognised port never used', 0, 9600],
  ])('recommends for %s', (_name, index, baud) => {
    expect(getRecommendedBaudRate(ports[index], last)).toBe(baud);
  });

  it('recommends 115200 for a Silicon Labs bridge', () => {
    expect(getRecommendedBaudRate(describePort('x', { usbVendorId: 0x10c4 }, 0, null), null)).toBe(115200);
  });
});

describe('browser ports', () => {
  function setUp() {
    const time = new ManualTime();
    const device = new FakeRoaster(time);
    const serial = new FakeWebSerial();
    const store = new MemoryStore();
    let userAgent = 'Mozilla/5.0 (X11; Linux x86_64) Chrome/140.0 Safari/537.36';
    let webSerial: FakeWebSerial | null = serial;
    const ports = createSerialPorts({ webSerial: () => webSerial, userAgent: () => userAgent, localStore: store });
    return {
      ports,
      serial,
      store,
      port: (info: UsbInfo) => new FakeSerialPort(time, device, info),
      setUserAgent: (ua: string) => (userAgent = ua),
      dropWebSerial: () => (webSerial = null),
    };
  }

  it('lists granted ports with names and the last-used mark', async () => {
    const { ports, serial, port } = setUp();
    serial.granted = [port({}), port({ usbVendorId: 0x0403, usbProductId: 0x6001 })];
    ports.saveLastPortSettings({ vendorId: 0x0403, productId: 0x6001, baudRate: 9600, timestamp: 77 });
    const detected = await ports.detectPorts();
    expect(detected.map((d) => [d.displayName, d.roasterName, d.lastConnected])).toEqual([
      ['Serial Port 1', null, undefined],
      ['FTDI FT232R (FTDI FT232R chip)', 'FTDI FT232R', 77],
    ]);
  });

  it('reads and writes the last port settings under their key', () => {
    const { ports, store } = setUp();
    expect(ports.loadLastPortSettings()).toBeNull();
    store.setItem(LAST_PORT_SETTINGS_KEY, '{not json');
    expect(ports.loadLastPortSettings()).toBeNull();
    ports.saveLastPortSettings({ vendorId: 1, productId: 2, baudRate: 19200, timestamp: 3 });
    expect(JSON.parse(store.getItem(LAST_PORT_SETTINGS_KEY)!)).toEqual({ vendorId: 1, productId: 2, baudRate: 19200, timestamp: 3 });
  });

  it('answers a cancelled dialog with null and passes other errors on', async () => {
    const { ports, serial, port } = setUp();
    expect(await ports.requestPort()).toBeNull();
    serial.choice = Object.assign(new Error('Access denied.'), { name: 'SecurityError' });
    await expect(ports.requestPort()).rejects.toThrow('Access denied.');
    serial.choice = port({ usbVendorId: 0x2341, usbProductId: 0x0043 });
    expect((await ports.requestPort())?.displayName).toBe('Arduino Uno (Arduino Uno)');
  });

  it.each([
    ['Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0', 'Firefox는'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 Version/17.5 Safari/605.1.15', 'Safari는'],
    ['Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 Chrome/140.0 Mobile Safari/537.36', '이 브라우저는'],
  ])('explains a missing Web Serial to %s', async (userAgent, start) => {
    const { ports, setUserAgent, dropWebSerial } = setUp();
    setUserAgent(userAgent);
    dropWebSerial();
    expect(ports.isWebSerialSupported()).toBe(false);
    expect(await ports.detectPorts()).toEqual([]);
    await expect(ports.requestPort()).rejects.toThrow(unsupportedBrowserMessage(userAgent));
    expect(unsupportedBrowserMessage(userAgent).startsWith(start)).toBe(true);
  });

  it.each([
    ['Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0', 'Firefox does not support connecting a USB roaster (Web Serial). Open this page in Chrome or Edge, or install the desktop app and connect there.'],
    ['Mozilla/5.0 Opera', 'This browser does not support connecting a USB roaster (Web Serial). Open this page in Chrome 89+ or Edge 89+, or install the desktop app and connect there.'],
  ])('explains a missing Web Serial in English to %s', (userAgent, text) => {
    expect(unsupportedBrowserMessage(userAgent, 'en')).toBe(text);
  });

  it('has the exact text for other browsers', () => {
    expect(unsupportedBrowserMessage('Mozilla/5.0 Opera')).toBe(
      '이 브라우저는 USB 로스터기 연결(Web Serial)을 지원하지 않습니다. Chrome 89+·Edge 89+로 열거나, 데스크톱 앱을 설치하면 그대로 연결됩니다.',
    );
  });
});

describe('connection error messages', () => {
  it.each([
    [new Error('Port Not Found'), '포트를 찾을 수 없습니다. 로스터기가 연결되어 있는지 확인하세요.'],
    [Object.assign(new Error('x'), { message: 'NotFoundError: gone' }), '포트를 찾을 수 없습니다. 로스터기가 연결되어 있는지 확인하세요.'],
    [new Error('Permission denied'), '포트 접근 권한이 없습니다. 브라우저에서 시리얼 포트 접근을 허용해주세요.'],
    [new Error('Resource busy'), '포트가 이미 사용 중입니다. 다른 프로그램(Artisan 등)이 포트를 사용 중인지 확인하세요.'],
    [new Error('NetworkError: Failed to open serial port.'), '포트가 이미 사용 중입니다. 다른 프로그램(Artisan 등)이 포트를 사용 중인지 확인하세요.'],
    [new Error('The device has been lost.'), '연결 오류: The device has been lost.'],
    [new Error('Device lost'), '장치 연결이 끊어졌습니다. USB 케이블을 확인하고 다시 연결하세요.'],
    [new Error('Read timeout'), '연결 시간이 초과되었습니다. 로스터기 전원과 케이블을 확인하세요.'],
    [new Error('Framing error'), '통신 오류가 발생했습니다. Baud Rate 설정을 확인하세요.'],
    ['시리얼 연결 실패: No such file', '연결 오류: 시리얼 연결 실패: No such file'],
  ])('%s', (error, text) => {
    expect(getConnectionErrorMessage(error)).toBe(text);
  });

  it.each([
    [new Error('Port Not Found'), 'The port was not found. Check that the roaster is connected.'],
    [new Error('Permission denied'), 'No permission to use the port. Allow serial port access in the browser.'],
    [new Error('Resource busy'), 'The port is already in use. Check whether another program is using it.'],
    [new Error('Device lost'), 'The device was disconnected. Check the USB cable and connect it again.'],
    [new Error('Read timeout'), "The connection timed out. Check the roaster's power and cable."],
    [new Error('Parity error'), 'A communication error occurred. Check the baud rate setting.'],
    [new Error('EIO'), 'Connection error: EIO'],
  ])('in English: %s', (error, text) => {
    expect(getConnectionErrorMessage(error, 'en')).toBe(text);
  });
});
