// The cupping screen in Chromium against the real service, clock fixed: two records of one session and day as one
// card of 2 with their average, the trend button only for a bean with two records, a session whose roast-log pick
// takes the lot's bean for a log without one, 3 quick stars stored as 68 / 6.8 and reopened as 3, the active
// session across a reload, the share toggle flipping back when its request is cut off, and the roast entry's link.
import type { Page } from 'playwright-core';
import { beforeEach, describe, expect, inject, it } from 'vitest';
import { pagePerTest, signInThroughForm } from './lib/browser';
import { restUser, type RestUser } from './lib/rest-user';
import { themeShots } from './lib/theme-shots';
import { createUser, type TestUser } from './lib/users';

const baseUrl = inject('baseUrl');
const anonKey = inject('anonKey');
// Set to a folder to keep PNGs of the screen in both editions and themes.
const SHOTS = process.env.CREMA_CUPPING_SCREENSHOTS;

const web = pagePerTest({ viewport: { width: 1280, height: 900 } });
let user: TestUser;
let rest: RestUser;
let alerts: string[];

beforeEach(async () => {
  user = await createUser('cupping');
  rest = await restUser(baseUrl, anonKey, user.email, user.password);
  alerts = [];
  web.page.on('dialog', (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
  });
});

const modal = (page: Page) => page.locator('[role=dialog][aria-modal=true]');
const group = (page: Page, name: string) => page.locator('[data-testid=session-group]', { hasText: name });

interface Stored {
  id: string;
  total_score: number;
  flavor: number;
  overall: number;
  bean_name: string;
  green_bean_lot_id: string | null;
  roasting_log_id: string | null;
  session_name: string;
  cupper_name: string;
  is_public: boolean;
}

describe('cupping screen', () => {
  it('groups, scores a session sample from a roast log, keeps the session, rolls back a failed share', async () => {
    const page = web.page;
    const lot = await rest.insert<{ id: string }>('green_bean_lots', {
      user_id: user.id, lot_number: 'K-1', bean_name: 'Kenya AA', origin: '케냐', initial_quantity_kg: 5, current_quantity_kg: 3,
    });
    const log = await rest.insert<{ id: string }>('roasting_logs', {
      user_id: user.id, log_name: 'Batch 7', bean_name: '미입력', green_bean_lot_id: lot.id, roast_level: 'Medium',
    });
    const sample = (session_name: string, bean_name: string, total: number) => rest.insert('cupping_sessions', {
      user_id: user.id, session_name, bean_name, cupping_date: '2026-12-10', total_score: total,
      ...Object.fromEntries(['fragrance_aroma', 'flavor', 'aftertaste', 'acidity', 'body', 'balance'].map((k) => [k, total / 10])),
    });
    await sample('Morning', 'Guji', 80);
    await sample('Morning', 'Guji', 85);
    await sample('Solo', 'Huila', 70);

    await page.clock.setFixedTime(new Date(2026, 11, 16, 10, 0));
    await signInThroughForm(page, baseUrl, user.email, user.password, { path: `/ko/login?next=${encodeURIComponent('/cupping')}` });
    await page.waitForURL(`${baseUrl}/ko/cupping`);
    await page.getByRole('heading', { name: '커핑 노트', level: 1 }).waitFor();

    await expect.poll(() => page.locator('[data-testid=session-group]').count()).toBe(2);
    expect(await group(page, 'Morning').locator('[data-testid=group-count]').textContent()).toBe('2개 샘플');
    expect(await group(page, 'Morning').locator('[data-testid=group-average]').textContent()).toBe('평균 82.5점');
    await group(page, 'Morning').locator('.cupping-group__head').click();
    await group(page, 'Morning').locator('button[name=trendChart]', { hasText: 'Guji 트렌드' }).waitFor();
    expect(await group(page, 'Morning').locator('button[name=compareChart]').count()).toBe(1);
    expect(await group(page, 'Morning').locator('[data-testid=radar-polygon]').count()).toBe(2);
    await group(page, 'Solo').locator('.cupping-group__head').click();
    await group(page, 'Solo').locator('[data-testid=cupping-sample]').waitFor();
    // One group open at a time; a single record of a bean has no trend and no comparison.
    expect(await group(page, 'Morning').locator('[data-testid=cupping-sample]').count()).toBe(0);
    expect(await group(page, 'Solo').locator('button[name=trendChart], button[name=compareChart]').count()).toBe(0);
    await themeShots(page, SHOTS, 'cupping-list-ko');

    // A session: the chooser turns to the roast logs, and the log without a bean takes its lot's.
    await page.locator('button[name=newSession]').click();
    await modal(page).locator('input[name=session-name]').fill('Evening');
    await modal(page).locator('input[name=session-cupper]').fill('Kim');
    expect(await modal(page).locator('input[name=session-date]').inputValue()).toBe('2026-12-16');
    await modal(page).locator('button[name=session-start]').click();
    await modal(page).locator('[role=tab][name=chooser-logs][aria-selected=true]').waitFor();
    await themeShots(page, SHOTS, 'cupping-chooser-ko');
    await modal(page).locator('[data-testid=chooser-log]', { hasText: 'Batch 7' }).click();
    const form = modal(page).locator('[data-testid=score-form]');
    expect(await form.locator('input[name=bean_name]').inputValue()).toBe('Kenya AA');
    expect(await form.locator('input[name=session_name]').inputValue()).toBe('Evening');
    await form.locator('button[name=star-3]').click();
    expect(await form.locator('[data-testid=form-total] strong').textContent()).toBe('68');
    await themeShots(page, SHOTS, 'cupping-form-quick-ko');
    await form.locator('button[name=mode-sca]').click();
    await themeShots(page, SHOTS, 'cupping-form-sca-ko');
    await form.locator('button[name=mode-quick]').click();
    await form.locator('button[name=saveCupping]').click();
    // Saved inside the session: the chooser opens again for the next sample.
    await modal(page).locator('[data-testid=bean-chooser]').waitFor();
    const stored = () => rest.select<Stored>('cupping_sessions', `select=*&session_name=eq.Evening&user_id=eq.${user.id}`);
    await expect.poll(async () => (await stored()).length).toBe(1);
    const [saved] = await stored();
    expect([saved.total_score, saved.flavor, saved.overall, saved.bean_name, saved.green_bean_lot_id, saved.roasting_log_id, saved.cupper_name])
      .toEqual([68, 6.8, 6.8, 'Kenya AA', lot.id, log.id, 'Kim']);
    await page.keyboard.press('Escape');

    await page.reload();
    expect(await page.locator('[data-testid=active-session-name]').textContent()).toBe('Evening');
    await page.locator('button[name=finishSession]').click();
    expect(await page.locator('[data-testid=active-session]').count()).toBe(0);

    // Reopened, the quick record shows quick mode with 3 stars.
    await group(page, 'Evening').locator('.cupping-group__head').click();
    await group(page, 'Evening').locator('button[name=editSample]').click();
    await form.locator('button[name=mode-quick][aria-pressed=true]').waitFor();
    expect(await form.locator('button[name=star-3]').getAttribute('aria-checked')).toBe('true');
    await page.keyboard.press('Escape');

    // The share toggle with the network cut flips back and says so.
    const share = group(page, 'Evening').locator('button[name=shareSample]');
    const cut = '**/rest/v1/cupping_sessions**';
    await page.route(cut, (route) => (route.request().method() === 'PATCH' ? route.abort('internetdisconnected') : route.continue()));
    await share.click();
    await expect.poll(() => alerts).toEqual(['공유 설정을 바꾸지 못했습니다. 잠시 후 다시 시도해주세요.']);
    expect(await share.textContent()).toBe('커뮤니티에 공유');
    await page.unroute(cut);
    await share.click();
    await expect.poll(() => share.textContent()).toBe('공유 해제');
    await expect.poll(async () => (await stored())[0].is_public).toBe(true);

    // English edition.
    await page.goto(`${baseUrl}/en/cupping`);
    await page.getByRole('heading', { name: 'Cupping Notes', level: 1 }).waitFor();
    await group(page, 'Morning').locator('.cupping-group__head').click();
    await group(page, 'Morning').locator('[data-testid=cupping-sample]').first().waitFor();
    await themeShots(page, SHOTS, 'cupping-list-en');
    await page.locator('button[name=newSession]').click();
    await themeShots(page, SHOTS, 'cupping-session-en');
  });

  it('opens the form linked to a roast and returns to the plain address', async () => {
    const page = web.page;
    const log = await rest.insert<{ id: string }>('roasting_logs', { user_id: user.id, log_name: 'Guji 3', bean_name: 'Guji' });
    await signInThroughForm(page, baseUrl, user.email, user.password, { path: `/ko/login?next=${encodeURIComponent('/cupping')}` });
    await page.waitForURL(`${baseUrl}/ko/cupping`);
    await page.locator('.cupping-empty').waitFor();
    await page.goto(`${baseUrl}/ko/cupping?logId=${log.id}&logName=Guji%203&beanName=Guji`);
    const form = modal(page).locator('[data-testid=score-form]');
    expect(await form.locator('[data-testid=linked-banner]').textContent()).toBe('이 로스팅 기록과 연결됨 · Guji 3');
    expect(await form.locator('input[name=session_name]').inputValue()).toBe('Guji 3 커핑');
    await themeShots(page, SHOTS, 'cupping-roast-entry-ko');
    await form.locator('button[name=mode-sca]').click();
    await form.locator('input[name=defects_taint]').fill('1');
    await form.locator('input[name=defects_fault]').fill('1');
    await form.locator('input[name=defects_intensity]').fill('2');
    expect(await form.locator('[data-testid=form-total] strong').textContent()).toBe('70.5');
    await form.locator('button[name=saveCupping]').click();
    await page.waitForURL(`${baseUrl}/ko/cupping`);
    await expect.poll(async () => rest.select<Stored>('cupping_sessions', `select=roasting_log_id,total_score,session_name&user_id=eq.${user.id}`))
      .toEqual([{ roasting_log_id: log.id, total_score: 70.5, session_name: 'Guji 3 커핑' }]);
    await page.locator('[data-testid=session-group]', { hasText: 'Guji 3 커핑' }).waitFor();
  });
});
