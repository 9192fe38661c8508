// The compare dialog on its development page in Chromium: three logs of different lengths on one axis, one
// hidden, events shown, closing keeps the selection and "clear" empties it.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, inject, it } from 'vitest';
import { pagePerTest, signInThroughForm } from './lib/browser';
import { passwordToken, seedViewLog } from '../lib/view-log-fixture.mjs';
import { createUser } from './lib/users';

const baseUrl = inject('baseUrl');
const anonKey = inject('anonKey');
// Set to a folder to keep PNGs of the dialog in both locales and themes.
const SHOTS = process.env.CREMA_VIEWLOG_SCREENSHOTS;

const slot = pagePerTest({ locale: 'ko-KR', viewport: { width: 1280, height: 900 } });

beforeAll(() => {
  if (SHOTS) mkdirSync(SHOTS, { recursive: true });
});

// The first three colours of the compare palette, in selection order.
const COLOURS: [number, number, number][] = [[0xef, 0x5b, 0x54], [0x3b, 0x82, 0xf6], [0x22, 0xc5, 0x5e]];

async function pixelsNear(page: Page, rgb: [number, number, number]): Promise<number> {
  return page.getByTestId('compare-chart').evaluate((canvas: HTMLCanvasElement, [r, g, b]) => {
    const { data } = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height);
    let near = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (Math.abs(data[i] - r) < 24 && Math.abs(data[i + 1] - g) < 24 && Math.abs(data[i + 2] - b) < 24 && data[i + 3] > 200) near++;
    }
    return near;
  }, rgb);
}

const frame = (page: Page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

async function shoot(page: Page, name: string) {
  if (!SHOTS) return;
  for (const theme of ['light', 'dark']) {
    await page.evaluate((dark) => document.documentElement.classList.toggle('dark', dark), theme === 'dark');
    await frame(page);
    await page.screenshot({ path: join(SHOTS, `${name}-${theme}.png`) });
  }
  await page.evaluate(() => document.documentElement.classList.remove('dark'));
}

describe('compare dialog', () => {
  it('draws three logs of different lengths on one axis, hides one, and clears the selection', async () => {
    const user = await createUser('compare');
    const service = { baseUrl, anonKey, token: await passwordToken(baseUrl, anonKey, user.email, user.password) };
    for (const [name, totalS] of [['짧은 로스팅', 300], ['중간 로스팅', 600], ['긴 로스팅', 900]] as const) {
      await seedViewLog(service, { logName: name, totalS, samples: totalS + 1, cuppings: 0 });
    }
    const { page } = slot;
    await signInThroughForm(page, baseUrl, user.email, user.password);
    await page.waitForURL((url) => !url.pathname.endsWith('/login'));
    await page.goto(`${baseUrl}/ko/dev/compare`);
    for (const name of ['짧은 로스팅', '중간 로스팅', '긴 로스팅']) await page.getByLabel(name).check();
    expect(await page.getByTestId('compare-selected').textContent()).toBe('3개 선택됨');

    await page.getByTestId('compare-open').click();
    const chart = page.locator('[data-testid="compare-chart"][data-painted="1"]');
    await chart.waitFor();
    expect(await chart.getAttribute('data-axis-end')).toBe('900');
    expect(await page.getByTestId('compare-log').allTextContents()).toEqual(['짧은 로스팅', '중간 로스팅', '긴 로스팅']);
    await frame(page);
    for (const colour of COLOURS) expect(await pixelsNear(page, colour), `colour ${colour}`).toBeGreaterThan(100);
    await page.getByLabel('이벤트 표시').check();
    await shoot(page, 'compare-ko');

    // Without the event lines, whose colours may match a log's.
    await page.getByLabel('이벤트 표시').uncheck();
    await page.getByRole('button', { name: '중간 로스팅 숨기기' }).click();
    await expect.poll(() => chart.getAttribute('data-shown')).toBe('2');
    await frame(page);
    expect(await pixelsNear(page, COLOURS[1])).toBe(0);
    expect(await pixelsNear(page, COLOURS[2])).toBeGreaterThan(100);

    await page.getByTestId('compare-close').click();
    expect(await page.getByTestId('compare-selected').textContent()).toBe('3개 선택됨');
    await page.getByTestId('compare-open').click();
    await chart.waitFor();
    await page.getByTestId('compare-clear').click();
    expect(await page.getByTestId('compare-dialog').count()).toBe(0);
    expect(await page.getByTestId('compare-selected').textContent()).toBe('0개 선택됨');

    await page.goto(`${baseUrl}/en/dev/compare`);
    await page.getByLabel('긴 로스팅').check();
    await page.getByLabel('짧은 로스팅').check();
    await page.getByTestId('compare-open').click();
    await chart.waitFor();
    expect(await page.getByRole('button', { name: 'Clear selection' }).count()).toBe(1);
    await shoot(page, 'compare-en');
  });
});
