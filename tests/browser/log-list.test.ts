// The roast log list in Chromium against the real service: pages of 20 as the sentinel comes into view, the
// figures of a row, the typed-count bulk delete (requests of at most 100 ids, and what a failed one leaves),
// single delete with the lot's draw returned, the community share, and the sign-in guard.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { beforeAll, beforeEach, describe, expect, inject, it } from 'vitest';
import { pagePerTest, signInThroughForm } from './lib/browser';
import { sql } from '../lib/cluster.mjs';
import { passwordToken, seedLot, seedViewLog } from '../lib/view-log-fixture.mjs';
import { createUser, type TestUser } from './lib/users';

const baseUrl = inject('baseUrl');
const anonKey = inject('anonKey');
const db = inject('db');
// Set to a folder to keep PNGs of the list in both locales and themes.
const SHOTS = process.env.CREMA_VIEWLOG_SCREENSHOTS;

const slot = pagePerTest({ locale: 'ko-KR', viewport: { width: 1280, height: 720 } });
let user: TestUser;

beforeAll(() => {
  if (SHOTS) mkdirSync(SHOTS, { recursive: true });
});
beforeEach(async () => {
  user = await createUser('loglist');
});

// `count` logs of 10:00 with First Crack at 8:00, one a minute back from now: "로그 001" is the newest.
function seedLogs(count: number) {
  sql(db, `insert into public.roasting_logs (user_id, log_name, bean_name, input_amount, output_amount, elapsed_time,
                                             first_crack_time, created_at)
           select :'user', format('로그 %s', lpad(i::text, 3, '0')), '케냐 AA', 1000, 850, 600, 480,
                  now() - make_interval(mins => i)
             from generate_series(1, ${count}) i`, { user: user.id });
}
const logCount = () => Number(sql(db, `select count(*) from public.roasting_logs where user_id = :'user'`, { user: user.id }));

async function openList(locale = 'ko'): Promise<Page> {
  const { page } = slot;
  await signInThroughForm(page, baseUrl, user.email, user.password);
  await page.waitForURL((url) => !url.pathname.endsWith('/login'));
  await page.goto(`${baseUrl}/${locale}/roasting-logs`);
  return page;
}

const rows = (page: Page) => page.getByTestId('logs-row');
const footer = async (page: Page) => ((await page.getByTestId('logs-footer').textContent()) ?? '').replace(/\s+/g, ' ').trim();
const toasts = (page: Page) => page.locator('.toast-stack').textContent();

// Scrolls the sentinel into view until every log is listed.
async function loadAll(page: Page, total: number) {
  await rows(page).first().waitFor();
  while ((await rows(page).count()) < total) {
    const before = await rows(page).count();
    await page.locator('.logs-sentinel').scrollIntoViewIfNeeded();
    await expect.poll(() => rows(page).count()).toBeGreaterThan(before);
  }
}

async function shoot(page: Page, name: string) {
  if (!SHOTS) return;
  for (const theme of ['light', 'dark']) {
    await page.evaluate((dark) => document.documentElement.classList.toggle('dark', dark), theme === 'dark');
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    await page.screenshot({ path: join(SHOTS, `${name}-${theme}.png`) });
  }
  await page.evaluate(() => document.documentElement.classList.remove('dark'));
}

describe('roast log list', () => {
  it('loads 45 logs as 20, 40 and 45 newest first, then says all are loaded', async () => {
    seedLogs(45);
    const page = await openList();
    await rows(page).first().waitFor();
    expect(await rows(page).count()).toBe(20);
    expect(await footer(page)).toBe('20 개 표시 · 전체 45개 불러오는 중...');
    await shoot(page, 'loglist-ko');

    await page.locator('.logs-sentinel').scrollIntoViewIfNeeded();
    await expect.poll(() => rows(page).count()).toBe(40);
    await page.locator('.logs-sentinel').scrollIntoViewIfNeeded();
    await expect.poll(() => rows(page).count()).toBe(45);
    await page.getByTestId('logs-all-loaded').waitFor();
    expect(await footer(page)).toBe('45 개 표시 · 전체 45개 모든 로그를 불러왔습니다.');
    const names = await rows(page).locator('.logs-name').allTextContents();
    expect(names).toEqual(Array.from({ length: 45 }, (_, i) => `로그 ${String(i + 1).padStart(3, '0')}`));
  });

  it('shows weight loss, m:ss and DTR, with "—" for a 50 s roast with First Crack at 40 s', async () => {
    seedLogs(1);
    sql(db, `insert into public.roasting_logs (user_id, log_name, input_amount, output_amount, elapsed_time, first_crack_time)
             values (:'user', '짧은 로그', 200, null, 50, 40)`, { user: user.id });
    const page = await openList();
    await expect.poll(() => rows(page).count()).toBe(2);
    const cells = async (index: number) =>
      Promise.all(['weight-loss', 'time', 'dtr'].map(async (col) => (await rows(page).nth(index).locator(`[data-col="${col}"]`).textContent())?.trim()));
    expect(await cells(0)).toEqual(['-', '0:50', '—']);
    expect(await cells(1)).toEqual(['15.0%', '10:00', '20.0%']);
    expect(await rows(page).nth(1).getByRole('link', { name: '보기' }).getAttribute('href')).toMatch(/^\/ko\/roasting\/view-log\?id=[0-9a-f-]{36}$/);
  });

  it('keeps the bulk delete closed until the typed number matches the selection', async () => {
    seedLogs(6);
    const page = await openList();
    await expect.poll(() => rows(page).count()).toBe(6);
    for (const index of [0, 1, 2, 4]) await rows(page).nth(index).locator('input[type=checkbox]').check();
    expect(await page.getByTestId('logs-bar').textContent()).toContain('4개 선택됨');
    await page.getByTestId('logs-bulk-delete').click();
    const confirm = page.getByTestId('logs-bulk-confirm');
    const field = page.getByTestId('logs-bulk-dialog').locator('input[name=confirmCount]');
    await field.fill('3');
    expect(await confirm.isDisabled()).toBe(true);
    await field.press('Enter');
    expect(logCount()).toBe(6);
    await field.fill('4');
    expect(await confirm.isDisabled()).toBe(false);
    await shoot(page, 'loglist-bulk-dialog-ko');
    await page.keyboard.press('Escape');
    expect(await page.getByTestId('logs-bulk-dialog').count()).toBe(0);
    expect(logCount()).toBe(6);
  });

  it('deletes 250 selected logs in three requests', async () => {
    seedLogs(250);
    const page = await openList();
    await loadAll(page, 250);
    const deletes: string[] = [];
    page.on('request', (request) => {
      if (request.method() === 'DELETE' && request.url().includes('/rest/v1/roasting_logs')) deletes.push(request.url());
    });
    await page.getByTestId('logs-select-all').check();
    await page.getByTestId('logs-bulk-delete').click();
    await page.getByTestId('logs-bulk-dialog').locator('input[name=confirmCount]').fill('250');
    await page.getByTestId('logs-bulk-confirm').click();
    await page.getByTestId('logs-empty').waitFor();
    expect(logCount()).toBe(0);
    expect(deletes).toHaveLength(3);
    expect(deletes.every((url) => url.length < 8192)).toBe(true);
  });

  it('when the second request is cut off deletes exactly the first 100, keeps the rest listed and shows the error', async () => {
    seedLogs(250);
    const page = await openList();
    await loadAll(page, 250);
    let deleteRequests = 0;
    await page.route('**/rest/v1/roasting_logs?**', (route) => {
      if (route.request().method() === 'DELETE' && ++deleteRequests === 2) return route.abort('connectionreset');
      return route.continue();
    });
    await page.getByTestId('logs-select-all').check();
    await page.getByTestId('logs-bulk-delete').click();
    await page.getByTestId('logs-bulk-dialog').locator('input[name=confirmCount]').fill('250');
    await page.getByTestId('logs-bulk-confirm').click();
    await expect.poll(() => toasts(page)).toContain('일괄 삭제에 실패했습니다.');
    expect(deleteRequests).toBe(2);
    const left = sql(db, `select string_agg(log_name, ',' order by log_name) from public.roasting_logs where user_id = :'user'`, { user: user.id }).split(',');
    expect(left).toEqual(Array.from({ length: 150 }, (_, i) => `로그 ${String(i + 101).padStart(3, '0')}`));
    expect(await rows(page).count()).toBe(150);
    expect(await footer(page)).toContain('전체 150개');
    expect(await page.getByTestId('logs-bar').textContent()).toContain('150개 선택됨');
  });

  it('returns each lot\'s draw once when one log goes singly and another in bulk, moving no coffee stock', async () => {
    const token = await passwordToken(baseUrl, anonKey, user.email, user.password);
    const service = { baseUrl, anonKey, token };
    const lots = [await seedLot(service, 10), await seedLot(service, 10)];
    const seeded = [];
    for (const [i, lotId] of lots.entries()) seeded.push(await seedViewLog(service, { lotId, cuppings: 0, logName: `로트 ${i + 1}` }));
    const lotKg = () => lots.map((id) => Number(sql(db, `select current_quantity_kg from public.green_bean_lots where id = :'id'`, { id })));
    const stock = () => sql(db, `select string_agg(green_stock || '/' || roasted_stock, ',' order by id) from public.coffees where user_id = :'user'`, { user: user.id });
    expect(lotKg()).toEqual([9, 9]);
    const stockBefore = stock();

    const page = await openList();
    await expect.poll(() => rows(page).count()).toBe(2);
    // Newest first: "로트 2" heads the list.
    await rows(page).nth(0).getByRole('button', { name: '삭제' }).click();
    await page.getByTestId('logs-delete-confirm').click();
    await expect.poll(() => rows(page).count()).toBe(1);
    await rows(page).nth(0).locator('input[type=checkbox]').check();
    await page.getByTestId('logs-bulk-delete').click();
    await page.getByTestId('logs-bulk-dialog').locator('input[name=confirmCount]').fill('1');
    await page.getByTestId('logs-bulk-dialog').locator('input[name=confirmCount]').press('Enter');
    await page.getByTestId('logs-empty').waitFor();

    expect(lotKg()).toEqual([10, 10]);
    expect(stock()).toBe(stockBefore);
    for (const { logId } of seeded) {
      expect(sql(db, `select count(*) from public.green_bean_transactions where reference_id = :'id' and reference_type = 'roasting_delete'`, { id: logId })).toBe('1');
    }
  });

  it('shares a log with its curve, and reports a second share as already shared', async () => {
    const token = await passwordToken(baseUrl, anonKey, user.email, user.password);
    const { logId } = await seedViewLog({ baseUrl, anonKey, token }, { cuppings: 0, samples: 61, totalS: 600 });
    const page = await openList();
    await rows(page).first().waitFor();
    const share = async () => {
      await rows(page).nth(0).getByRole('button', { name: '공유' }).click();
      return page.getByTestId('logs-share-dialog');
    };
    let dialog = await share();
    expect(await dialog.locator('input[name=title]').inputValue()).toBe('구지 시음 로스팅');
    await dialog.locator('input[name=title]').fill('  ');
    await dialog.getByRole('button', { name: '공유하기' }).click();
    expect(await dialog.getByRole('alert').textContent()).toBe('제목을 입력해주세요.');
    await dialog.locator('input[name=title]').fill('구지 프로파일');
    await dialog.locator('textarea[name=description]').fill('라이트');
    await shoot(page, 'loglist-share-ko');
    await dialog.getByRole('button', { name: '공유하기' }).click();
    await expect.poll(() => toasts(page)).toContain('커뮤니티에 공유했습니다.');
    expect(await dialog.count()).toBe(0);
    const shared = JSON.parse(sql(db, `select json_build_object('title', title, 'description', description, 'samples', jsonb_array_length(roast_data->'temperatureData'),
                                         'elapsed', roast_data->'elapsedTime', 'firstCrack', roast_data->'firstCrackTime', 'machine', roast_data->'machine',
                                         'input', roast_data->'inputAmount')
                                       from public.shared_profiles where roasting_log_id = :'log'`, { log: logId }));
    expect(shared).toEqual({ title: '구지 프로파일', description: '라이트', samples: 61, elapsed: 600, firstCrack: 480, machine: 'Home drum', input: 1000 });

    dialog = await share();
    await dialog.getByRole('button', { name: '공유하기' }).click();
    await expect.poll(() => dialog.getByRole('alert').textContent()).toBe('이미 커뮤니티에 공유된 로스팅입니다.');
  });

  it('shows the empty state, and speaks English on /en', async () => {
    const page = await openList('en');
    await page.getByTestId('logs-empty').waitFor();
    expect(await page.getByTestId('logs-empty').textContent()).toContain('No roasts saved yet');
    await shoot(page, 'loglist-empty-en');
    seedLogs(3);
    await page.reload();
    await expect.poll(() => rows(page).count()).toBe(3);
    const headers = await page.locator('.logs-table th').allTextContents();
    expect(headers.slice(1)).toEqual(['Date', 'Log name', 'Bean', 'Charge weight', 'Drop weight', 'Weight loss', 'Time', 'DTR', 'Actions']);
    await rows(page).nth(1).locator('input[type=checkbox]').check();
    await shoot(page, 'loglist-en');
  });

  it('sends a signed-out visitor to sign-in with the way back, and leaves when the user signs out in another tab', async () => {
    const { page, context } = slot;
    await page.goto(`${baseUrl}/ko/roasting-logs`);
    await page.waitForURL(`${baseUrl}/ko/login?next=%2Froasting-logs`);

    await openList();
    await page.getByTestId('logs-empty').waitFor();
    const other = await context.newPage();
    await other.goto(`${baseUrl}/ko/mypage`);
    await other.getByRole('button', { name: '로그아웃' }).first().click();
    await page.waitForURL(`${baseUrl}/ko/login?next=%2Froasting-logs`);
  });
});
