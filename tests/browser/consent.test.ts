// Cookie consent gates the page-view analytics: declining writes none, accepting one row per route change.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it } from 'vitest';
import { launchBrowser } from './lib/browser';
import { sql } from './lib/cluster';

const baseUrl = inject('baseUrl');
const db = inject('db');
let browser: Browser;
let context: BrowserContext;
let page: Page;

beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});
beforeEach(async () => {
  context = await browser.newContext();
  page = await context.newPage();
});
afterEach(async () => {
  await context.close();
});

async function answerBanner(button: '필수만 허용' | '모두 허용') {
  await page.goto(`${baseUrl}/ko/login`);
  await page.getByRole('button', { name: button }).click();
  await expect.poll(() => page.getByRole('button', { name: button }).count()).toBe(0);
}

// Three route changes inside the application, each waiting for its screen.
async function walkThreeRoutes() {
  await page.locator('a[href="/ko/signup"]').first().click();
  await page.waitForURL(`${baseUrl}/ko/signup`);
  await page.locator('form a[href="/ko/login"]').click();
  await page.waitForURL(`${baseUrl}/ko/login`);
  await page.locator('a[href="/ko/forgot-password"]').click();
  await page.waitForURL(`${baseUrl}/ko/forgot-password`);
}

const visitId = () => page.evaluate(() => sessionStorage.getItem('analytics_session_id') ?? 'none');
const viewsOf = (session: string) =>
  sql(db, `select path from public.page_views where session_id = :'session' order by created_at`, { session });

describe('cookie consent and page views', () => {
  it('declining writes no page views', async () => {
    // Files run one at a time, so nothing else writes page views meanwhile.
    const before = sql(db, 'select count(*) from public.page_views');
    await answerBanner('필수만 허용');
    const record = JSON.parse(await page.evaluate(() => localStorage.getItem('cookie-consent')!));
    expect(record).toMatchObject({ accepted: true, analytics: false, marketing: false, version: 4 });
    await walkThreeRoutes();
    await page.reload();
    await page.waitForTimeout(1000);
    expect(sql(db, 'select count(*) from public.page_views')).toBe(before);
  });

  it('accepting writes one page view per route change, and no second question', async () => {
    await answerBanner('모두 허용');
    const cookies = await context.cookies();
    expect(cookies.find((c) => c.name === 'cookie-consent')?.value).toContain('%22analytics%22%3Atrue');
    await walkThreeRoutes();
    await expect.poll(async () => viewsOf(await visitId()).split('\n')).toEqual(['/ko/signup', '/ko/login', '/ko/forgot-password']);
    await page.reload();
    await expect.poll(async () => viewsOf(await visitId()).split('\n').length).toBe(4);
    await page.waitForTimeout(2000);
    expect(await page.getByRole('button', { name: '모두 허용' }).count()).toBe(0);
  });

  it('records the sign-up funnel event under consent, with the new user', async () => {
    await answerBanner('모두 허용');
    await page.locator('a[href="/ko/signup"]').first().click();
    const email = `funnel-${Date.now()}@test.local`;
    await page.locator('input[name=name]').fill('박퍼널');
    await page.locator('input[name=email]').fill(email);
    await page.locator('input[name=password]').fill('roast-2026!');
    await page.locator('input[name=passwordConfirm]').fill('roast-2026!');
    await page.locator('input[name=consent]').check();
    await page.locator('form button[type=submit]').click();
    const session = await visitId();
    await expect.poll(() => sql(db, `select f.event || '|' || (f.user_id = u.id) from public.funnel_events f, auth.users u
                                    where f.session_id = :'session' and u.email = :'email'`, { session, email }))
      .toBe('signup_completed|true');
  });
});
