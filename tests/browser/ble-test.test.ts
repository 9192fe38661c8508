// The Bluetooth diagnostic page in Chromium, with navigator.bluetooth replaced at that boundary by a device
// whose GATT server offers services and characteristics that notify, read and take writes. Everything above
// that object is the page's own code.
import type { Page } from 'playwright-core';
import { describe, expect, inject, it } from 'vitest';
import { pagePerTest } from './lib/browser';

const baseUrl = inject('baseUrl');
const slot = pagePerTest({ locale: 'ko-KR', permissions: ['clipboard-read', 'clipboard-write'] });

const NUS_SERVICE = '6e400001-b5a3-f393-e0a9-e50e24dcca9e';
const NUS_RX = '6e400002-b5a3-f393-e0a9-e50e24dcca9e';
const std = (short: string) => `0000${short}-0000-1000-8000-00805f9b34fb`;

interface FakeRecord {
  requests: unknown[];
  writes: { uuid: string; bytes: number[]; withoutResponse: boolean }[];
  disconnects: number;
}

declare global {
  interface Window {
    __bleFake: FakeRecord;
    __bleNotify(uuid: string, bytes: number[]): void;
  }
}

// Runs in the page before its scripts. `mode` 'cancel' makes the chooser end without a device.
function installFakeBluetooth(mode: 'device' | 'cancel') {
  const record: FakeRecord = { requests: [], writes: [], disconnects: 0 };
  window.__bleFake = record;
  const standard = (short: string) => `0000${short}-0000-1000-8000-00805f9b34fb`;
  const view = (bytes: number[]) => new DataView(Uint8Array.from(bytes).buffer);
  const characteristics = new Map<string, EventTarget & { value: DataView | null }>();

  function characteristic(uuid: string, properties: Record<string, boolean>, stored: number[] = []) {
    const target = Object.assign(new EventTarget(), {
      uuid,
      properties,
      value: null as DataView | null,
      async startNotifications() {
        return target;
      },
      // As the browser does, a read also fires a value change.
      async readValue() {
        target.value = view(stored);
        target.dispatchEvent(new Event('characteristicvaluechanged'));
        return target.value;
      },
      async writeValueWithResponse(data: Uint8Array) {
        record.writes.push({ uuid, bytes: Array.from(data), withoutResponse: false });
      },
      async writeValueWithoutResponse(data: Uint8Array) {
        record.writes.push({ uuid, bytes: Array.from(data), withoutResponse: true });
      },
    });
    characteristics.set(uuid, target);
    return target;
  }

  const services = [
    { uuid: standard('ffe0'), list: [characteristic(standard('ffe1'), { notify: true, writeWithoutResponse: true })] },
    { uuid: standard('180f'), list: [characteristic(standard('2a19'), { read: true, notify: true }, [0x5a])] },
    {
      uuid: '6e400001-b5a3-f393-e0a9-e50e24dcca9e',
      list: [
        characteristic('6e400002-b5a3-f393-e0a9-e50e24dcca9e', { write: true }),
        characteristic('6e400003-b5a3-f393-e0a9-e50e24dcca9e', { notify: true }),
      ],
    },
  ].map((s) => ({ uuid: s.uuid, getCharacteristics: async () => s.list }));

  const device = Object.assign(new EventTarget(), { id: 'dev-1', name: 'CREMA-R1', gatt: null as unknown });
  const gatt = {
    connected: false,
    async connect() {
      gatt.connected = true;
      return gatt;
    },
    disconnect() {
      gatt.connected = false;
      record.disconnects += 1;
      device.dispatchEvent(new Event('gattserverdisconnected'));
    },
    async getPrimaryServices() {
      return services;
    },
  };
  device.gatt = gatt;

  window.__bleNotify = (uuid, bytes) => {
    const target = characteristics.get(uuid)!;
    target.value = view(bytes);
    target.dispatchEvent(new Event('characteristicvaluechanged'));
  };
  const bluetooth = {
    async requestDevice(options: unknown) {
      record.requests.push(options);
      if (mode === 'cancel') throw new DOMException('User cancelled the requestDevice() chooser.', 'NotFoundError');
      return device;
    },
  };
  Object.defineProperty(navigator, 'bluetooth', { configurable: true, value: bluetooth });
}

const logLines = (page: Page) => page.getByTestId('ble-log').locator('li').allTextContents();
// Without the time stamp.
const logTexts = async (page: Page) => (await logLines(page)).map((line) => line.replace(/^\d\d:\d\d:\d\d\.\d{3} /, ''));

async function openConnected(mode: 'device' | 'cancel' = 'device'): Promise<Page> {
  const { context, page } = slot;
  await context.addInitScript(installFakeBluetooth, mode);
  await page.goto(`${baseUrl}/ko/ble-test`);
  await page.getByRole('button', { name: '기기 연결 / 스캔' }).click();
  return page;
}

async function connectedPage(): Promise<Page> {
  const page = await openConnected();
  // The status changes once the whole device has been walked.
  await expect.poll(() => page.getByTestId('ble-status').textContent()).toBe('연결됨: CREMA-R1');
  return page;
}

describe('/ble-test', () => {
  it.each([
    ['ko', 'BLE 로스터기 진단 (Web Bluetooth)', '이 브라우저는 Web Bluetooth 미지원입니다. 데스크톱 Chrome/Edge 또는 안드로이드 Chrome에서 열어주세요. (iPhone/iPad Safari는 불가)'],
    ['en', 'BLE roaster diagnostics (Web Bluetooth)', 'This browser does not support Web Bluetooth.'],
  ])('/%s without Web Bluetooth says so and offers nothing to press', async (locale, title, message) => {
    const { context, page } = slot;
    await context.addInitScript(() => {
      delete (Navigator.prototype as unknown as Record<string, unknown>).bluetooth;
      Object.defineProperty(navigator, 'bluetooth', { configurable: true, value: undefined });
    });
    await page.goto(`${baseUrl}/${locale}/ble-test`);
    await expect.poll(() => page.getByRole('heading', { level: 1 }).textContent()).toBe(title);
    expect(await page.getByTestId('ble-unsupported').textContent()).toContain(message);
    expect(await page.getByRole('button').filter({ hasText: /기기 연결|Connect/ }).count()).toBe(0);
  });

  it('scans with the service list, lists services and characteristics, subscribes and reads', async () => {
    const page = await connectedPage();
    const record = await page.evaluate(() => window.__bleFake);
    expect(record.requests).toEqual([
      {
        acceptAllDevices: true,
        optionalServices: [0xffe0, 0xffe5, 0xfff0, NUS_SERVICE, 0x180a, 0x180f, '49535343-fe7d-4ae5-8fa9-9fafd205e455'],
      },
    ]);
    const oldestFirst = (await logTexts(page)).reverse();
    expect(oldestFirst).toEqual([
      '기기 선택 창을 엽니다 (서비스 7개)',
      '기기 선택됨: CREMA-R1 (dev-1)',
      'GATT 서버 연결됨',
      '서비스 0xffe0',
      '  특성 0xffe1 [writeWithoutResponse, notify]',
      '알림 구독: 0xffe1',
      '서비스 0x180f',
      '  특성 0x2a19 [read, notify]',
      '알림 구독: 0x2a19',
      '읽음 0x2a19 len=1 hex[5a] dec[90] int16LE/10[] ascii[Z]',
      `서비스 ${NUS_SERVICE}`,
      `  특성 ${NUS_RX} [write]`,
      '  특성 6e400003-b5a3-f393-e0a9-e50e24dcca9e [notify]',
      '알림 구독: 6e400003-b5a3-f393-e0a9-e50e24dcca9e',
    ]);
    for (const line of await logLines(page)) expect(line).toMatch(/^\d\d:\d\d:\d\d\.\d{3} /);
    expect(await page.locator('select[name=characteristic] option').allTextContents()).toEqual([
      '0xffe0 / 0xffe1',
      `${NUS_SERVICE} / ${NUS_RX}`,
    ]);
  });

  it('logs a notification in every format, newest first', async () => {
    const page = await connectedPage();
    await page.evaluate((uuid) => window.__bleNotify(uuid, [0xd0, 0x07]), std('ffe1'));
    await expect.poll(async () => (await logTexts(page))[0]).toBe('수신 0xffe1 len=2 hex[d0 07] dec[208 7] int16LE/10[2000(200.0)] ascii[··]');
  });

  it('"전송" writes the typed bytes to the chosen characteristic, without response where allowed', async () => {
    const page = await connectedPage();
    const bytes = page.locator('input[name=bytes]');
    const send = page.getByRole('button', { name: '전송', exact: true });

    await send.click();
    await expect.poll(() => page.getByRole('alert').textContent()).toBe('보낼 바이트(hex)를 입력하세요 (예: 0a ff 00)');

    await bytes.fill('0x0A, ff 00');
    await send.click();
    await expect.poll(async () => (await logTexts(page))[0]).toBe('전송(응답 없음) 0xffe1 0a ff 00');

    await page.locator('select[name=characteristic]').selectOption({ label: `${NUS_SERVICE} / ${NUS_RX}` });
    await bytes.fill('01 02');
    await send.click();
    await expect.poll(async () => (await logTexts(page))[0]).toBe(`전송 ${NUS_RX} 01 02`);

    expect((await page.evaluate(() => window.__bleFake)).writes).toEqual([
      { uuid: std('ffe1'), bytes: [0x0a, 0xff, 0x00], withoutResponse: true },
      { uuid: NUS_RX, bytes: [0x01, 0x02], withoutResponse: false },
    ]);
  });

  it('"연결 해제" lets the device go and "로그 복사" copies the log oldest first', async () => {
    const page = await connectedPage();
    await page.getByRole('button', { name: '연결 해제' }).click();
    await expect.poll(() => page.getByTestId('ble-status').textContent()).toBe('연결 안 됨');
    expect((await page.evaluate(() => window.__bleFake)).disconnects).toBe(1);
    expect((await logTexts(page)).slice(0, 2)).toEqual(['연결 끊김', '연결 해제 요청']);
    expect(await page.getByRole('button', { name: '전송', exact: true }).isDisabled()).toBe(true);

    await page.getByRole('button', { name: '로그 복사' }).click();
    await expect.poll(() => page.getByText('로그를 복사했습니다.').count()).toBe(1);
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    expect(copied).toBe((await logLines(page)).reverse().join('\n'));
    expect(copied.split('\n')[0]).toMatch(/기기 선택 창을 엽니다/);
  });

  it('a cancelled chooser is shown and logged with its message', async () => {
    const page = await openConnected('cancel');
    const text = '기기 선택 실패: NotFoundError: User cancelled the requestDevice() chooser.';
    await expect.poll(() => page.getByRole('alert').textContent()).toBe(text);
    expect((await logTexts(page))[0]).toBe(text);
    expect(await page.getByTestId('ble-status').textContent()).toBe('연결 안 됨');
  });
});
