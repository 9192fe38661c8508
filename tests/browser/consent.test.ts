// Cookie consent gates the page-view analytics: declining writes none, accepting one row per route change.
import { describe, expect, inject, it } from 'vitest';
import { pagePerTest, submitSignUp } from './lib/browser';
import { sql } from '../lib/cluster.mjs';
import { uniqueEmail } from './lib/users';

const baseUrl = inject('baseUrl');
const db = inject('db');
const web = pagePerTest();

async function answerBanner(button: '필수만 허용' | '모두 허용') {
  await web.page.goto(`${baseUrl}/ko/login`);
  await web.page.getByRole('button', { name: button }).click();
  await expect.poll(() => web.page.getByRole('button', { name: button }).count()).toBe(0);
}

// Three route changes inside the application, each waiting for its screen.
async function walkThreeRoutes() {
  await web.page.locator('a[href="/ko/signup"]').first().click();
  await web.page.waitForURL(`${baseUrl}/ko/signup`);
  await web.page.locator('form a[href="/ko/login"]').click();
  await web.page.waitForURL(`${baseUrl}/ko/login`);
  await web.page.locator('a[href="/ko/forgot-password"]').click();
  await web.page.waitForURL(`${baseUrl}/ko/forgot-password`);
}

const visitId = () => web.page.evaluate(() => sessionStorage.getItem('analytics_session_id') ?? 'none');
const viewsOf = (session: string) =>
  sql(db, `select path from public.page_views where session_id = :'session' order by created_at`, { session });

describe('cookie consent and page views', () => {
  it('declining writes no page views', async () => {
    // Files run one at a time, so nothing else writes page views meanwhile.
    const before = sql(db, 'select count(*) from public.page_views');
    await answerBanner('필수만 허용');
    const record = JSON.parse(await web.page.evaluate(() => localStorage.getItem('cookie-consent')!));
    expect(record).toMatchObject({ accepted: true, analytics: false, marketing: false, version: 4 });
    await walkThreeRoutes();
    await web.page.reload();
    await web.page.waitForTimeout(1000);
    expect(sql(db, 'select count(*) from public.page_views')).toBe(before);
  });

  it('accepting writes one page view per route change, and no second question', async () => {
    await answerBanner('모두 허용');
    const cookies = await web.context.cookies();
    expect(cookies.find((c) => c.name === 'cookie-consent')?.value).toContain('%22analytics%22%3Atrue');
    await walkThreeRoutes();
    await expect.poll(async () => viewsOf(await visitId()).split('\n')).toEqual(['/ko/signup', '/ko/login', '/ko/forgot-password']);
    await web.page.reload();
    await expect.poll(async () => viewsOf(await visitId()).split('\n').length).toBe(4);
    await web.page.waitForTimeout(2000);
    expect(await web.page.getByRole('button', { name: '모두 허용' }).count()).toBe(0);
  });

  it('records the sign-up funnel event under consent, with the new user', async () => {
    await answerBanner('모두 허용');
    await web.page.locator('a[href="/ko/signup"]').first().click();
    const email = uniqueEmail('funnel');
    await submitSignUp(web.page, { name: '박퍼널', email, password: 'roast-2026!' });
    const session = await visitId();
    await expect.poll(() => sql(db, `select f.event || '|' || (f.user_id = u.id) from public.funnel_events f, auth.users u
                                    where f.session_id = :'session' and u.email = :'email'`, { session, email }))
      .toBe('signup_completed|true');
  });
});
