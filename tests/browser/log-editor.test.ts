// The roast log editor in Chromium against the real service: weight corrections move the linked coffee's stock by
// the difference (and a failed roasted call is retried alone), notes alone move none, the chart menu moves First
// Crack and its column, and deleting from the viewer puts the lot's draw back once while cupping records and the
// community share keep their rows.
import { join } from 'node:path';
import { mkdirSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { beforeAll, beforeEach, describe, expect, inject, it } from 'vitest';
import { pagePerTest, signInThroughForm } from './lib/browser';
import { sql } from '../lib/cluster.mjs';
import { passwordToken, seedLot, seedViewLog } from '../lib/view-log-fixture.mjs';
import { createUser, type TestUser } from './lib/users';

const baseUrl = inject('baseUrl');
const anonKey = inject('anonKey');
const db = inject('db');
// Set to a folder to keep PNGs of the editor in both locales and themes.
const SHOTS = process.env.CREMA_VIEWLOG_SCREENSHOTS;

const slot = pagePerTest({ locale: 'ko-KR', viewport: { width: 1280, height: 900 } });
let user: TestUser;
let token: string;
let logId: string;
let coffeeId: string;

beforeAll(() => {
  if (SHOTS) mkdirSync(SHOTS, { recursive: true });
});

beforeEach(async () => {
  user = await createUser('logedit');
  token = await passwordToken(baseUrl, anonKey, user.email, user.password);
  ({ logId, coffeeId } = await seedViewLog({ baseUrl, anonKey, token }));
  start = stock();
});

async function openViewer(locale = 'ko', id = logId): Promise<Page> {
  const { page } = slot;
  await signInThroughForm(page, baseUrl, user.email, user.password);
  await page.waitForURL((url) => !url.pathname.endsWith('/login'));
  await page.goto(`${baseUrl}/${locale}/roasting/view-log/${id}`);
  await page.locator('[data-testid="viewlog-chart"][data-painted="1"]').waitFor();
  return page;
}

const stock = () => {
  const [green, roasted] = sql(db, `select green_stock, roasted_stock from public.coffees where id = :'id'`, { id: coffeeId }).split('|');
  return { green: Number(green), roasted: Number(roasted) };
};
const round2 = (value: number) => Math.round(value * 100) / 100;
let start: { green: number; roasted: number };
// How far the coffee's stock has moved since the test began, in kg.
const moved = () => {
  const now = stock();
  return { green: round2(now.green - start.green), roasted: round2(now.roasted - start.roasted) };
};
const logRow = (id = logId) =>
  JSON.parse(sql(db, `select json_build_object('input', input_amount, 'output', output_amount, 'notes', notes,
                        'firstCrack', first_crack_time, 'events', events) from public.roasting_logs where id = :'id'`, { id }));
const toasts = (page: Page) => page.locator('.toast-stack').textContent();

// Clicks "save changes" and waits until the form is clean again.
async function saveChanges(page: Page) {
  const button = page.getByTestId('viewlog-save-changes');
  await button.click();
  await expect.poll(async () => [await button.textContent(), await button.isDisabled()]).toEqual(['변경사항 저장', true]);
}

function stockCalls(page: Page): string[] {
  const calls: string[] = [];
  page.on('request', (request) => {
    if (request.url().includes('/rest/v1/rpc/adjust_coffee_stock')) calls.push(request.postData() ?? '');
  });
  return calls;
}

async function shoot(page: Page, name: string) {
  if (!SHOTS) return;
  for (const theme of ['light', 'dark']) {
    await page.evaluate((dark) => document.documentElement.classList.toggle('dark', dark), theme === 'dark');
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    await page.screenshot({ path: join(SHOTS, `${name}-${theme}.png`), fullPage: true });
  }
  await page.evaluate(() => document.documentElement.classList.remove('dark'));
}

describe('log corrections and stock', () => {
  it('lowers green stock by 0.2 kg for a charge of 1200 g instead of 1000 g, raises it back, and leaves it for notes', async () => {
    const page = await openViewer();
    const calls = stockCalls(page);
    const charge = page.getByTestId('viewlog-edit').locator('input[name=inputAmount]');
    expect(await charge.inputValue()).toBe('1000');
    expect(await page.getByTestId('viewlog-save-changes').isDisabled()).toBe(true);

    await charge.fill('1200');
    expect(await page.getByTestId('viewlog-header-save').isVisible()).toBe(true);
    await saveChanges(page);
    expect(moved()).toEqual({ green: -0.2, roasted: 0 });
    expect(logRow().input).toBe(1200);
    await expect.poll(() => toasts(page)).toContain('저장되었습니다.');
    expect(await page.getByTestId('stat-input-amount').locator('.viewlog-stat__value').textContent()).toBe('1,200g');

    await charge.fill('1000');
    await saveChanges(page);
    expect(moved()).toEqual({ green: 0, roasted: 0 });

    await page.getByTestId('viewlog-edit').locator('textarea[name=notes]').fill('산미가 또렷함');
    await saveChanges(page);
    expect(logRow().notes).toBe('산미가 또렷함');
    expect(calls.map((body) => JSON.parse(body))).toEqual([
      { p_coffee_id: coffeeId, p_field: 'green_stock', p_delta: -0.2 },
      { p_coffee_id: coffeeId, p_field: 'green_stock', p_delta: 0.2 },
    ]);
  });

  it('warns when the roasted call fails, and the next save moves only roasted stock', async () => {
    const page = await openViewer();
    let failedOnce = false;
    await page.route('**/rest/v1/rpc/adjust_coffee_stock', (route) => {
      if (!failedOnce && route.request().postData()?.includes('roasted_stock')) {
        failedOnce = true;
        return route.abort('connectionreset');
      }
      return route.continue();
    });
    const edit = page.getByTestId('viewlog-edit');
    await edit.locator('input[name=inputAmount]').fill('1100');
    await edit.locator('input[name=outputAmount]').fill('950');
    const button = page.getByTestId('viewlog-save-changes');
    await button.click();
    await expect.poll(() => toasts(page)).toContain('로그는 저장되었으나 커피 재고를 동기화하지 못했습니다.');
    expect(failedOnce).toBe(true);
    expect(moved()).toEqual({ green: -0.1, roasted: 0 });
    expect([logRow().input, logRow().output]).toEqual([1100, 950]);

    // The drop's move is still owed, so the save stays open without another edit.
    await expect.poll(() => button.isDisabled()).toBe(false);
    await saveChanges(page);
    expect(moved()).toEqual({ green: -0.1, roasted: 0.1 });
  });

  it('refuses a charge that is not a number and writes nothing', async () => {
    const page = await openViewer();
    await page.getByTestId('viewlog-edit').locator('input[name=inputAmount]').fill('12a');
    await page.getByTestId('viewlog-save-changes').click();
    await expect.poll(() => toasts(page)).toContain('투입량은(는) 유효한 숫자여야 합니다.');
    expect(logRow().input).toBe(1000);
    expect(moved()).toEqual({ green: 0, roasted: 0 });
  });

  it('moves First Crack from the chart menu and writes its time', async () => {
    const page = await openViewer();
    const chart = page.getByTestId('viewlog-chart');
    const box = (await chart.boundingBox())!;
    await chart.click({ button: 'right', position: { x: box.width * 0.6, y: box.height / 2 } });
    const menu = page.getByTestId('viewlog-chart-menu');
    const title = (await menu.locator('.viewlog-chart-menu__title').textContent()) ?? '';
    const [, minutes, seconds] = /^(\d+):(\d{2})에 이벤트 추가$/.exec(title) ?? [];
    const at = Number(minutes) * 60 + Number(seconds);
    expect(at).toBeGreaterThan(200);
    expect(at).toBeLessThan(480);
    await shoot(page, 'logedit-chart-menu-ko');
    await menu.getByRole('menuitem', { name: 'First Crack' }).click();
    expect(await menu.count()).toBe(0);
    expect(await page.getByRole('tab', { name: '이벤트 (5)' }).count()).toBe(1);

    await page.getByTestId('viewlog-header-save').click();
    await expect.poll(() => logRow().firstCrack).toBe(at);
    const firstCracks = logRow().events.filter((event: { label: string }) => event.label === 'First Crack');
    expect(firstCracks.map((event: { time: number }) => event.time)).toEqual([at]);
  });

  it('adds an event through the dialog and shows the events tab', async () => {
    const page = await openViewer();
    await page.getByRole('tab', { name: '이벤트 (5)' }).click();
    await page.getByTestId('viewlog-event-add').click();
    const dialog = page.getByTestId('viewlog-event-dialog');
    await dialog.locator('input[name=eventName]').fill('연기');
    await dialog.locator('input[name=eventTime]').fill('abc');
    await dialog.getByRole('button', { name: '추가' }).click();
    expect(await dialog.getByRole('alert').textContent()).toBe('시간 형식이 올바르지 않아요. 예: 90 (초) 또는 5:30 (분:초)');
    await dialog.locator('input[name=eventTime]').fill('5:30');
    await dialog.getByRole('button', { name: '#ec4899' }).click();
    await shoot(page, 'logedit-event-dialog-ko');
    await dialog.getByRole('button', { name: '추가' }).click();
    const labels = await page.locator('.viewlog-events__label').allTextContents();
    expect(labels).toEqual(['Charge', 'Turning Point', 'Dry End', '연기', 'First Crack', 'Drop']);
    await shoot(page, 'logedit-events-ko');
    await saveChanges(page);
    expect(logRow().events).toContainEqual({ time: 330, label: '연기', color: '#ec4899' });
    expect(logRow().firstCrack).toBe(480);
  });

  it('speaks English on /en', async () => {
    const page = await openViewer('en');
    expect(await page.getByTestId('viewlog-save-changes').textContent()).toBe('Save changes');
    expect(await page.getByRole('tab', { name: 'Events (5)' }).count()).toBe(1);
    await shoot(page, 'logedit-en');
    await page.getByRole('tab', { name: 'Events (5)' }).click();
    await shoot(page, 'logedit-events-en');
  });
});

describe('deleting a log from the viewer', () => {
  it('returns the lot\'s draw once, moves no coffee stock, and keeps the cupping record and the share with the link emptied', async () => {
    const lotId = await seedLot({ baseUrl, anonKey, token }, 10);
    const { logId: drawn, coffeeId: coffee, cuppingIds } = await seedViewLog({ baseUrl, anonKey, token }, { lotId, cuppings: 1, logName: '로트 로스팅' });
    coffeeId = coffee;
    const lot = () => Number(sql(db, `select current_quantity_kg from public.green_bean_lots where id = :'id'`, { id: lotId }));
    expect(lot()).toBe(9);
    sql(db, `insert into public.shared_profiles (user_id, roasting_log_id, title, is_public) values (:'user', :'log', '공유', true)`, { user: user.id, log: drawn });
    const before = stock();

    const page = await openViewer('ko', drawn);
    await page.getByTestId('viewlog-delete').click();
    const dialog = page.getByRole('dialog');
    expect(await dialog.textContent()).toContain('정말로 이 로그를 삭제하시겠습니까?');
    await shoot(page, 'logedit-delete-ko');
    await page.getByTestId('viewlog-delete-confirm').click();
    await page.waitForURL(`${baseUrl}/ko/roasting`);
    await expect.poll(() => toasts(page)).toContain('삭제되었습니다.');

    expect(sql(db, `select count(*) from public.roasting_logs where id = :'id'`, { id: drawn })).toBe('0');
    expect(lot()).toBe(10);
    expect(sql(db, `select count(*) from public.green_bean_transactions where reference_id = :'id' and reference_type = 'roasting_delete'`, { id: drawn })).toBe('1');
    expect(stock()).toEqual(before);
    expect(sql(db, `select coalesce(roasting_log_id::text, 'null') from public.cupping_sessions where id = :'id'`, { id: cuppingIds[0] })).toBe('null');
    expect(sql(db, `select coalesce(roasting_log_id::text, 'null') from public.shared_profiles where user_id = :'user'`, { user: user.id })).toBe('null');
  });
});
