// The roasting dashboard in Chromium against the real service: the newest 1000 logs with the console warning,
// selection limits on compare and bulk delete, the four figures and their error line, first-run help for a new
// user, the coffee, blend and unit dialogs, and the English edition.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, inject, it } from 'vitest';
import { localValue, pagePerTest, signInThroughForm } from './lib/browser';
import { sql } from '../lib/cluster.mjs';
import { createUser, type TestUser } from './lib/users';

const baseUrl = inject('baseUrl');
const db = inject('db');
// Set to a folder to keep PNGs of the dashboard in both locales and themes.
const SHOTS = process.env.CREMA_DASHBOARD_SCREENSHOTS;

const slot = pagePerTest({ locale: 'ko-KR', viewport: { width: 1280, height: 900 } });

beforeAll(() => {
  if (SHOTS) mkdirSync(SHOTS, { recursive: true });
});

const CONSENT = JSON.stringify({ accepted: true, analytics: false, marketing: false, version: 4, timestamp: '2026-01-01T00:00:00Z' });

async function openDashboard(user: TestUser, options: { locale?: string; tour?: boolean; path?: string } = {}): Promise<Page> {
  const { page } = slot;
  await page.addInitScript(
    ({ consent, tour }) => {
      localStorage.setItem('cookie-consent', consent);
      if (!tour) localStorage.setItem('crema-log-onboarding-completed', 'true');
    },
    { consent: CONSENT, tour: options.tour ?? false },
  );
  await signInThroughForm(page, baseUrl, user.email, user.password);
  await page.waitForURL((url) => !url.pathname.endsWith('/login'));
  await page.goto(`${baseUrl}/${options.locale ?? 'ko'}/roasting${options.path ?? ''}`);
  await page.getByTestId('dashboard').waitFor();
  return page;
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

const rows = (page: Page) => page.getByTestId('dash-log-row');
const text = async (page: Page, testId: string) => ((await page.getByTestId(testId).textContent()) ?? '').replace(/\s+/g, ' ').trim();
const count = (query: string, user: TestUser) => Number(sql(db, query, { user: user.id }));

describe('roasting dashboard', () => {
  it('lists the newest 1000 of 1001 logs with a warning; eleven selected cannot be compared and are deleted together; ten open the compare dialog', async () => {
    const user = await createUser('dashlogs');
    sql(db, `insert into public.roasting_logs (user_id, log_name, bean_name, machine, input_amount, output_amount, elapsed_time, created_at)
             select :'user', format('로그 %s', lpad(i::text, 4, '0')), '케냐 AA', 'Probat', 1000, 850, 600, now() - make_interval(mins => i)
               from generate_series(1, 1001) i`, { user: user.id });
    const warnings: string[] = [];
    slot.page.on('console', (message) => {
      if (message.type() === 'warning') warnings.push(message.text());
    });
    const page = await openDashboard(user);
    await rows(page).first().waitFor();
    expect(await text(page, 'dash-shown')).toBe('1000개 표시');
    expect(await text(page, 'dash-range')).toBe('총 1000개 중 1-20개 표시');
    expect(warnings.some((w) => w.includes('1000'))).toBe(true);
    await page.getByTestId('dash-last').click();
    expect(await text(page, 'dash-range')).toBe('총 1000개 중 981-1000개 표시');
    expect(await rows(page).last().locator('td').nth(2).textContent()).toBe('로그 1000');
    await page.getByTestId('dash-search').fill('로그 1001');
    expect(await text(page, 'dash-shown')).toBe('0개 표시');
    await page.getByTestId('dash-search').fill('');
    await shoot(page, 'dashboard-logs-ko');

    await page.getByTestId('dash-tab-logs').click();
    for (let i = 0; i < 11; i += 1) await rows(page).nth(i).locator('input[type=checkbox]').check();
    expect(await text(page, 'dash-selection')).toContain('11개 로그 선택됨');
    expect(await page.getByTestId('dash-compare').isDisabled()).toBe(true);
    expect(await text(page, 'dash-compare')).toContain('(최대 10개)');
    await page.getByTestId('dash-bulk-delete').click();
    expect(await page.getByRole('dialog').textContent()).toContain('선택한 11개의 로그를 삭제하시겠습니까? 되돌릴 수 없습니다.');
    await page.getByTestId('dash-delete-confirm').click();
    await expect.poll(() => text(page, 'dash-shown')).toBe('989개 표시');
    expect(count(`select count(*) from public.roasting_logs where user_id = :'user'`, user)).toBe(990);
    expect(await page.locator('.toast-stack').textContent()).toContain('11개의 로그를 삭제했습니다.');

    for (let i = 0; i < 10; i += 1) await rows(page).nth(i).locator('input[type=checkbox]').check();
    expect(await page.getByTestId('dash-compare').isDisabled()).toBe(false);
    await page.getByTestId('dash-compare').click();
    await page.getByRole('dialog').waitFor();
    await shoot(page, 'dashboard-compare-ko');
  });

  it('shows the four figures over seeded rows, and one error line when the deliveries cannot be read', async () => {
    const user = await createUser('dashwidgets');
    sql(db, `insert into public.roasting_logs (user_id, log_name, input_amount, output_amount) values (:'user', '오늘', 1000, 2500);
             insert into public.coffees (user_id, name, green_stock) values (:'user', '케냐', 12), (:'user', '에티오피아', 3);
             insert into public.delivery_entries (user_id, delivery_number, total_amount, paid_amount) values (:'user', 'D-1', 50000, 20000);
             insert into public.cupping_sessions (user_id, total_score) values (:'user', 84.25), (:'user', 86);`, { user: user.id });
    const page = await openDashboard(user);
    await expect.poll(() => text(page, 'dash-widget-today')).toContain('1회');
    expect(await text(page, 'dash-widget-today')).toContain('총 생산량 2,500g');
    expect(await text(page, 'dash-widget-stock')).toContain('재고 부족 1개 로트');
    expect(await text(page, 'dash-widget-delivery')).toMatch(/미수금 ₩30,000/);
    expect(await text(page, 'dash-widget-cupping')).toContain('평균 점수 85.1점');
    expect(await page.getByTestId('dash-widgets-error').count()).toBe(0);
    expect(await page.getByTestId('dash-widget-delivery').getAttribute('href')).toBe('/ko/factory/delivery');
    await shoot(page, 'dashboard-widgets-ko');

    await page.route('**/rest/v1/delivery_entries*', (route) => route.abort());
    await page.reload();
    await page.getByTestId('dash-widgets-error').waitFor();
    expect(await text(page, 'dash-widgets-error')).toBe('데이터를 불러오지 못했어요. 새로고침해주세요.');
    expect(await text(page, 'dash-widget-cupping')).toContain('평균 점수 85.1점');
    expect(await text(page, 'dash-widget-stock')).toContain('재고 부족 1개 로트');
    expect(await text(page, 'dash-widget-today')).toContain('1회');
  });

  it('greets a new user with the guide, its diagnostic row, the tour after 500 ms and the simulation start', async () => {
    const user = await createUser('dashnew');
    const page = await openDashboard(user, { tour: true });
    await page.getByTestId('dash-guide').waitFor();
    expect(await page.getByTestId('dash-guide').getAttribute('data-path')).toBe('web');
    expect(await text(page, 'dash-guide')).toContain('로스터기를 연결해볼까요?');
    await expect
      .poll(() => count(`select count(*) from public.diagnostic_events where user_id = :'user' and event = 'onboarding_path_shown' and params->>'path' = 'web'`, user))
      .toBe(1);
    await page.locator('#tour-title').waitFor();
    expect(await page.locator('#tour-title').textContent()).toBeTruthy();
    await shoot(page, 'dashboard-first-run-ko');
    await page.getByRole('button', { name: '건너뛰기' }).click();
    expect(await localValue(page, 'crema-log-onboarding-completed')).toBe('true');

    await page.getByTestId('dash-simulation-start').click();
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    // The card opens the dialog already set up as the simulation roaster: saving needs no input.
    expect(await dialog.locator('input[name=name]').inputValue()).toBe('시뮬레이션 로스터');
    expect(await dialog.locator('select[name=brand]').inputValue()).toBe('simulation');
    await dialog.locator('button[type=submit]').click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByTestId('dash-tab-machine').click();
    expect(await text(page, 'dash-machine-card')).toContain('시뮬레이션 로스터');
    expect(await page.getByTestId('dash-guide').count()).toBe(0);
    expect(sql(db, `select concat_ws('|', name, preset) from public.roaster_machines where user_id = :'user'`, { user: user.id })).toBe('시뮬레이션 로스터|simulation');
    await shoot(page, 'dashboard-machines-ko');
  });

  it('records a new coffee\'s green stock once, refuses a 99 % blend, and switches every weight to oz', async () => {
    const user = await createUser('dashbeans');
    const page = await openDashboard(user, { path: '?tab=beans' });
    await page.getByTestId('dash-add-coffee').click();
    const coffee = page.getByTestId('dash-coffee-dialog');
    await coffee.locator('input[name=name]').fill('케냐 AA');
    await coffee.locator('input[name=green]').fill('10');
    await coffee.locator('button[type=submit]').click();
    await coffee.waitFor({ state: 'detached' });
    expect(sql(db, `select concat_ws('|', item_type, change_type, amount, previous_stock, new_stock, notes) from public.stock_transactions where user_id = :'user'`, { user: user.id }))
      .toBe('coffee-green|add|10.00|0.00|10.00|신규 등록');
    await page.getByTestId('dash-add-coffee').click();
    await coffee.locator('input[name=name]').fill('에티오피아');
    await coffee.locator('button[type=submit]').click();
    await coffee.waitFor({ state: 'detached' });
    expect(count(`select count(*) from public.stock_transactions where user_id = :'user'`, user)).toBe(1);

    await page.getByTestId('dash-add-blend').click();
    const blend = page.getByTestId('dash-blend-dialog');
    await blend.locator('input[name=name]').fill('하우스');
    await blend.getByTestId('dash-blend-add').selectOption({ label: '케냐 AA' });
    await blend.getByTestId('dash-blend-add').selectOption({ label: '에티오피아' });
    await blend.getByLabel('케냐 AA 비율 (%)').fill('60');
    await blend.getByLabel('에티오피아 비율 (%)').fill('39');
    await blend.locator('button[type=submit]').click();
    expect(await blend.getByRole('alert').textContent()).toBe('비율의 합이 100%가 되어야 합니다. (현재: 99%)');
    expect(count(`select count(*) from public.blends where user_id = :'user'`, user)).toBe(0);
    await shoot(page, 'dashboard-blend-dialog-ko');
    await page.keyboard.press('Escape');

    await page.getByTestId('dash-tab-units').click();
    await page.getByLabel(/온스 \(oz\)/).check();
    await page.getByTestId('dash-units-save').click();
    expect(await page.getByRole('status').textContent()).toBe('저장되었습니다 — 모든 화면에 적용됩니다');
    expect(await page.getByTestId('dash-units-save').isDisabled()).toBe(true);
    await page.getByTestId('dash-tab-beans').click();
    expect(await text(page, 'dash-beans-greenTotal')).toMatch(/oz$/);
    expect(await page.getByTestId('dash-coffee-row').first().textContent()).toMatch(/oz/);
    await shoot(page, 'dashboard-units-ko');
  });

  it('is English under /en', async () => {
    const user = await createUser('dashen');
    const page = await openDashboard(user, { locale: 'en' });
    expect(await text(page, 'dash-tab-beans')).toBe('Green beans');
    expect(await page.locator('h1').textContent()).toBe('Roasting dashboard');
    expect(await text(page, 'dash-guide')).toContain('Shall we connect your roaster?');
    await shoot(page, 'dashboard-en');
  });
});
