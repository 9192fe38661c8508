// The live roasting screen's browser ports in Chromium: a serial profile connected through the Web Serial
// stand-in to roaster-sim on a pty, its BT register checked after the pick, the port remembered and offered
// again; and the screen's layout at a wide and a narrow window, light and dark.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterEach, beforeEach, describe, expect, inject, it } from 'vitest';
import { startRoasterSim } from '../lib/roaster-sim.mjs';
import { pagePerTest, signInThroughForm } from './lib/browser';
import { restUser } from './lib/rest-user';
import { createUser, type TestUser } from './lib/users';
import {
  installWebSerialOverPty,
  installWebSerialPortsOverPtys,
  type FakePortSetup,
  type FakeSerialLink,
  type FakeSerialPorts,
} from '../lib/web-serial-over-pty';

const baseUrl = inject('baseUrl');
const anonKey = inject('anonKey');
const web = pagePerTest({ locale: 'ko-KR' });
// Set to a folder to keep screenshots of the layout checks.
const SHOTS = process.env.CREMA_SCREENSHOTS;

let user: TestUser;
let machineId: string;
let sim: Awaited<ReturnType<typeof startRoasterSim>>;
let link: FakeSerialLink;
let ports: FakeSerialPorts | null = null;

const BERTO = {
  name: '베르토',
  preset: 'catalog',
  catalog_brand: 'Berto',
  catalog_model: 'Autonics_Control',
  connection_type: 'serial',
  baud_rate: 9600,
  stop_bits: 2,
  parity: 'None',
  bt_enabled: true,
  bt_settings: { slaveId: 1, functionCode: 4, address: 1000, decimals: 1 },
  et_enabled: true,
  et_settings: { slaveId: 2, functionCode: 4, address: 1000, decimals: 1 },
};

beforeEach(async () => {
  user = await createUser('liveports');
  const rest = await restUser(baseUrl, anonKey, user.email, user.password);
  machineId = (await rest.insert<{ id: string }>('roaster_machines', { user_id: user.id, ...BERTO })).id;
  sim = await startRoasterSim(['--brand', 'Berto', '--model', 'Autonics_Control']);
  await sim.command('set bt 187.4');
  await sim.command('set et 215.2');
  // The stand-in has to be in place before the page's first script runs.
  await web.page.close();
  link = await installWebSerialOverPty(web.context, () => sim.pty);
  web.page = await web.context.newPage();
});
afterEach(async () => {
  await web.context?.close();
  link?.close();
  ports?.close();
  ports = null;
  await sim?.stop();
});

async function openScreen(): Promise<Page> {
  const { page } = web;
  await signInThroughForm(page, baseUrl, user.email, user.password);
  await page.waitForURL((url) => !url.pathname.endsWith('/login'));
  await page.goto(`${baseUrl}/ko/roasting/new-log`);
  await page.getByRole('heading', { name: '새 로스팅' }).waitFor();
  const select = page.getByTestId('roaster-select');
  await select.locator(`option[value="${machineId}"]`).waitFor({ state: 'attached' });
  await select.selectOption(machineId);
  return page;
}

// A fresh context whose browser has already granted these ports, in place of the one-port stand-in.
async function grantPorts(setups: FakePortSetup[]): Promise<FakeSerialPorts> {
  await web.context.close();
  web.context = await web.browser.newContext({ locale: 'ko-KR' });
  ports = await installWebSerialPortsOverPtys(web.context, setups);
  web.page = await web.context.newPage();
  return ports;
}

const checkText = (page: Page) => page.getByTestId('port-check-text').textContent();
const lastPort = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem('crema-log-last-serial-settings') ?? 'null'));

describe('browser ports on the live screen', () => {
  it('checks a picked port, lets a silent one go, and offers the verified one again as recent', async () => {
    const page = await openScreen();
    await sim.command('silence on');
    await page.getByRole('button', { name: '포트 선택' }).click();
    await expect.poll(() => checkText(page), { timeout: 20_000 }).toBe('로스터가 응답하지 않습니다. 포트와 통신 설정을 확인해주세요.');
    expect(await page.getByTestId('port-check').locator('.port-check__port').textContent()).toBe('FTDI FT232R (FTDI FT232R chip)');
    await expect.poll(() => page.getByTestId('serial-port').count()).toBe(0);

    await sim.command('silence off');
    await page.getByRole('button', { name: '다른 포트 선택' }).click();
    await expect.poll(() => checkText(page), { timeout: 20_000 }).toBe('로스터 연결 확인됨');
    expect(await page.getByTestId('serial-port').textContent()).toBe('@9600 baud');
    await expect.poll(() => page.getByTestId('stat-bt').locator('.stat-card__value').textContent(), { timeout: 10_000 }).toBe('187.4°C');
    expect(await lastPort(page)).toMatchObject({ vendorId: 0x0403, productId: 0x6001, baudRate: 9600 });
    expect(link.opens.at(-1)).toEqual({ baudRate: 9600, dataBits: 8, stopBits: 2, parity: 'none' });

    await page.getByRole('button', { name: '연결 해제' }).click();
    const listed = page.getByTestId('detected-ports').locator('li');
    await expect.poll(() => listed.allTextContents()).toEqual(['FTDI FT232R (FTDI FT232R chip)최근']);
    await page.getByRole('button', { name: '새 포트 추가' }).waitFor();
    if (SHOTS) await page.screenshot({ path: join(SHOTS, 'live-ports.png') });
    await listed.getByRole('button').click();
    await expect.poll(() => page.getByTestId('serial-port').textContent(), { timeout: 20_000 }).toBe('@9600 baud');
    await expect.poll(() => checkText(page), { timeout: 20_000 }).toBe('로스터 연결 확인됨');
  });
});

describe('several granted ports on the live screen', () => {
  it('opens the picked port, not the recognised one listed first, and reads its BT', async () => {
    const granted = await grantPorts([
      { usbVendorId: 0x0403, usbProductId: 0x6001, pty: null },
      { usbVendorId: 0x1a86, usbProductId: 0x7523, pty: () => sim.pty },
    ]);
    const page = await openScreen();
    const listed = page.getByTestId('detected-ports').locator('li');
    await expect.poll(() => listed.allTextContents()).toEqual(['FTDI FT232R (FTDI FT232R chip)', 'CH340 (WCH CH340)']);
    await listed.nth(1).getByRole('button').click();
    await expect.poll(() => checkText(page), { timeout: 20_000 }).toBe('로스터 연결 확인됨');
    await expect.poll(() => page.getByTestId('stat-bt').locator('.stat-card__value').textContent(), { timeout: 10_000 }).toBe('187.4°C');
    expect(granted.opens.map((o) => o.index)).toEqual([1]);
    expect(await lastPort(page)).toMatchObject({ vendorId: 0x1a86, productId: 0x7523, baudRate: 9600 });
  });
});

describe('connection trouble on the live screen', () => {
  it('lists the causes after two failed connects and leads into manual entry', async () => {
    await web.page.emulateMedia({ colorScheme: 'dark' });
    const page = await openScreen();
    await sim.command('unplug');
    for (let attempt = 0; attempt < 2; attempt += 1) {
      await page.getByRole('button', { name: '연결', exact: true }).click();
      await expect.poll(() => page.getByRole('button', { name: '연결', exact: true }).isEnabled(), { timeout: 15_000 }).toBe(true);
    }
    const notice = page.getByTestId('connect-trouble');
    await expect.poll(() => notice.locator('.connect-trouble__title').textContent()).toBe('로스터 연결에 계속 실패하고 있습니다');
    // Chromium here runs on Linux: the last cause is that system's driver hint.
    const causes = await notice.locator('ol > li').allTextContents();
    expect(causes).toHaveLength(4);
    expect(causes[3]).toBe('dmesg로 어댑터가 인식되는지, 포트에 접근 권한이 있는지 확인하세요.');
    expect(await notice.locator('ol > li b').first().textContent()).toBe('다른 프로그램');
    // The settings panel opens above the notice.
    await page.getByRole('button', { name: '설정', exact: true }).click();
    const follows = await page.evaluate(() => {
      const panel = document.querySelector('[data-testid="graph-settings-panel"]')!;
      const notice = document.querySelector('[data-testid="connect-trouble"]')!;
      return (panel.compareDocumentPosition(notice) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
    });
    expect(follows).toBe(true);
    if (SHOTS) await page.screenshot({ path: join(SHOTS, 'live-trouble-dark.png'), fullPage: true });

    await notice.getByRole('button', { name: '수기 모드로 오늘 배치 기록하기' }).click();
    await page.getByTestId('manual-entry').waitFor();
    expect(await notice.count()).toBe(0);
  });
});

describe('live screen layout', () => {
  it.each([
    [1400, 'light'],
    [1400, 'dark'],
    [800, 'light'],
    [800, 'dark'],
  ] as const)('at %i px (%s) puts the side panel beside the chart only when wide', async (width, scheme) => {
    await web.page.setViewportSize({ width, height: 1000 });
    await web.page.emulateMedia({ colorScheme: scheme });
    const page = await openScreen();
    const chart = (await page.locator('.chart-card').boundingBox())!;
    const panel = (await page.locator('.live-layout > :last-child').boundingBox())!;
    if (width >= 1000) {
      expect(panel.x).toBeGreaterThanOrEqual(chart.x + chart.width);
      // The chart takes most of the window.
      expect(chart.width).toBeGreaterThan(width * 0.6);
    } else {
      expect(panel.y).toBeGreaterThanOrEqual(chart.y + chart.height);
      expect(panel.width).toBeGreaterThan(width * 0.8);
    }
    const main = (await page.locator('main.live-page').boundingBox())!;
    expect(main.x + main.width).toBeLessThanOrEqual(width);
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(scheme === 'dark');
    if (SHOTS) await page.screenshot({ path: join(SHOTS, `live-${width}-${scheme}.png`), fullPage: true });
  });
});
