// The Web Serial path in Chromium: /ko/dev/roaster connects the page's SimpleSerial through a stand-in port
// object to roaster-sim on a real pty, and runs the same transactions and poll cycle as the desktop host.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it } from 'vitest';
import { startRoasterSim } from '../lib/roaster-sim.mjs';
import { launchBrowser } from './lib/browser';
import { installWebSerialOverPty, type FakeSerialLink } from '../lib/web-serial-over-pty';

const baseUrl = inject('baseUrl');

interface TimedReading {
  bt: number;
  et: number;
  btRor: number;
  etRor: number;
  timestamp: number;
}

let browser: Browser;
let context: BrowserContext;
let page: Page;
let sim: Awaited<ReturnType<typeof startRoasterSim>>;
let link: FakeSerialLink;

beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});
beforeEach(async () => {
  sim = await startRoasterSim(['--brand', 'Berto', '--model', 'Autonics_Control']);
  context = await browser.newContext({ locale: 'ko-KR' });
  link = await installWebSerialOverPty(context, () => sim.pty);
  page = await context.newPage();
  await page.goto(`${baseUrl}/ko/dev/roaster`);
  await page.waitForFunction(() => !!window.__cremaRoasterBench);
});
afterEach(async () => {
  await context?.close();
  link?.close();
  await sim?.stop();
});

declare global {
  interface Window {
    __cremaRoasterBench?: {
      connect(request: object): Promise<boolean>;
      readings(): TimedReading[];
      clearReadings(): void;
      state(): { connected: boolean; polling: boolean; reconnectPending: boolean; events: { kind: string; at: number }[] };
    };
  }
}

async function connect(): Promise<void> {
  await sim.command('set bt 187.4');
  await sim.command('set et 215.2');
  const linked = await page.evaluate(() => window.__cremaRoasterBench!.connect({ brand: 'Berto', model: 'Autonics_Control', samplingInterval: 200 }));
  expect(linked).toBe(true);
}

async function freshReadings(count: number): Promise<TimedReading[]> {
  await page.evaluate(() => window.__cremaRoasterBench!.clearReadings());
  const handle = await page.waitForFunction((n) => {
    const r = window.__cremaRoasterBench!.readings();
    return r.length >= n ? r : null;
  }, count);
  return (await handle.jsonValue()) as TimedReading[];
}

describe('Web Serial through the roaster bench page', () => {
  it.each([
    ['ko', '로스터 연결 벤치', '연결 안 됨'],
    ['en', 'Roaster connection bench', 'Not connected'],
  ])('is served under /%s with its texts, and offers the browser port dialog', async (locale, title, state) => {
    await page.goto(`${baseUrl}/${locale}/dev/roaster`);
    await expect.poll(() => page.getByRole('heading', { level: 1 }).textContent()).toBe(title);
    expect(await page.getByTestId('bench-connection').textContent()).toBe(state);
    expect(await page.locator('select[name=port] option').allTextContents()).toEqual(['브라우저에서 포트 선택 필요']);
  });

  it('opens the port at the model line settings and polls the values the roaster holds', async () => {
    await connect();
    expect(link.opens).toEqual([{ baudRate: 9600, dataBits: 8, stopBits: 2, parity: 'none' }]);
    for (const r of await freshReadings(3)) {
      expect(r.bt).toBeCloseTo(187.4, 5);
      expect(r.et).toBeCloseTo(215.2, 5);
    }
    await sim.command('set bt 190.1');
    await page.waitForFunction(() => window.__cremaRoasterBench!.readings().some((r) => Math.abs(r.bt - 190.1) < 1e-6));
    await expect.poll(() => page.getByTestId('bench-bt').textContent()).toBe('190.1');
    expect(await page.getByTestId('bench-connection').textContent()).toBe('연결됨');
  });

  it('takes no value from a reply with a bad CRC', async () => {
    await connect();
    await freshReadings(1);
    await sim.command('badcrc on');
    await sim.command('set bt 150');
    for (const r of await freshReadings(3)) expect(r.bt).toBeCloseTo(187.4, 5);
    await sim.command('badcrc off');
    await page.waitForFunction(() => window.__cremaRoasterBench!.readings().some((r) => Math.abs(r.bt - 150) < 1e-6));
  });

  it('takes an unplugged roaster down the lost-connection path', async () => {
    await connect();
    const [polled] = await freshReadings(1);
    expect(polled.bt).toBeCloseTo(187.4, 5);
    const from = await page.evaluate(() => window.__cremaRoasterBench!.state().events.length);
    await sim.command('unplug');
    await page.waitForFunction((n) => window.__cremaRoasterBench!.state().events.slice(n).some((e) => e.kind === 'disconnect'), from, {
      timeout: 20_000,
    });
    expect(await page.evaluate(() => window.__cremaRoasterBench!.state())).toMatchObject({ connected: false, polling: false, reconnectPending: true });
    await expect.poll(() => page.getByTestId('bench-connection').textContent()).toBe('자동 재연결 대기 중');
    // The automatic attempt 3 s later finds no device; the link then stays down.
    await page.waitForFunction(() => !window.__cremaRoasterBench!.state().reconnectPending, undefined, { timeout: 10_000 });
    expect(await page.evaluate(() => window.__cremaRoasterBench!.state())).toMatchObject({ connected: false, polling: false });
    expect(link.opens).toHaveLength(1);
  });
});
