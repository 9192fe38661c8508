// Sign-up, sign-in with its return path, and keep-me-logged-in, in Chromium against the real service.
import { describe, expect, inject, it } from 'vitest';
import { localValue, pagePerTest, signInThroughForm, submitSignUp } from './lib/browser';
import { sql } from '../lib/cluster.mjs';
import { lastMailTo } from './lib/mail';
import { createUser, uniqueEmail } from './lib/users';

const baseUrl = inject('baseUrl');
const db = inject('db');
const web = pagePerTest();

const path = () => new URL(web.page.url()).pathname + new URL(web.page.url()).search;

describe('sign-up', () => {
  async function fillSignUp(email: string, options: { consent?: boolean; confirm?: string } = {}) {
    await web.page.goto(`${baseUrl}/ko/signup`);
    await submitSignUp(web.page, { name: '김민지', nickname: '로스팅하는민지', email, password: 'roast-2026!', ...options });
  }

  it('creates the account with its profile and lands on the dashboard route, signed in', async () => {
    const email = uniqueEmail('signup');
    await fillSignUp(email);
    await expect.poll(() => web.page.getByText('회원가입을 축하드립니다!').isVisible()).toBe(true);
    await web.page.waitForURL(`${baseUrl}/ko/roasting`, { timeout: 10_000 });
    await expect.poll(() => web.page.getByTestId('signed-in-as').textContent()).toContain('로스팅하는민지');
    expect(sql(db, `select p.full_name from public.profiles p join auth.users u on u.id = p.id where u.email = :'email'`, { email }))
      .toBe('로스팅하는민지');
  });

  it.each([
    ['without consent', { consent: false }, '약관에 동의해주세요.'],
    ['with different passwords', { confirm: 'roast-2027!' }, '비밀번호가 일치하지 않습니다.'],
  ])('refuses %s before calling the service', async (_what, options, message) => {
    const email = uniqueEmail('refused');
    await fillSignUp(email, options);
    await expect.poll(() => web.page.getByRole('alert').textContent()).toBe(message);
    expect(sql(db, `select count(*) from auth.users where email = :'email'`, { email })).toBe('0');
  });

  it('shows the already-registered text for an address that exists', async () => {
    const user = await createUser('exists');
    await fillSignUp(user.email);
    await expect.poll(() => web.page.getByRole('alert').textContent()).toBe('이미 등록된 이메일입니다.');
    expect(path()).toBe('/ko/signup');
  });
});

describe('sign-in', () => {
  it('honours next=/cupping', async () => {
    const user = await createUser('next');
    await signInThroughForm(web.page, baseUrl, user.email, user.password, { path: '/ko/login?next=%2Fcupping' });
    await web.page.waitForURL(`${baseUrl}/ko/cupping`);
  });

  it.each(['%2F%2Fevil.example', 'https%3A%2F%2Fevil.example', '%2Fredirect%3Fto%3Dhttps%3A%2F%2Fevil.example'])(
    'ignores next=%s and goes to /roasting',
    async (next) => {
      const user = await createUser('evil');
      await signInThroughForm(web.page, baseUrl, user.email, user.password, { path: `/ko/login?next=${next}` });
      await web.page.waitForURL(`${baseUrl}/ko/roasting`);
      await expect.poll(() => web.page.getByTestId('signed-in-as').isVisible()).toBe(true);
    },
  );

  it('keeps the user on the form with the wrong password', async () => {
    const user = await createUser('wrong');
    await signInThroughForm(web.page, baseUrl, user.email, 'not-the-password');
    await expect.poll(() => web.page.getByRole('alert').textContent()).toBe('이메일 또는 비밀번호가 올바르지 않습니다.');
    expect(await web.page.locator('input[name=password]').inputValue()).toBe('not-the-password');
    expect(path()).toBe('/ko/login');
  });

  it('sends a signed-out visitor of a protected page to sign-in with the way back', async () => {
    await web.page.goto(`${baseUrl}/ko/mypage`);
    await web.page.waitForURL(`${baseUrl}/ko/login?next=%2Fmypage`);
    const user = await createUser('back');
    await web.page.locator('input[name=email]').fill(user.email);
    await web.page.locator('input[name=password]').fill(user.password);
    await web.page.locator('form button[type=submit]').click();
    await web.page.waitForURL(`${baseUrl}/ko/mypage`);
  });
});

describe('keep me logged in', () => {
  // The page is left for a static file of the same origin, where no page script runs, to age the heartbeat.
  async function comeBackAfter(ms: number) {
    await web.page.goto(`${baseUrl}/robots.txt`);
    await web.page.evaluate((age) => localStorage.setItem('sessionHeartbeat', String(Date.now() - age)), ms);
    await web.page.goto(`${baseUrl}/ko/roasting`);
  }

  it('switched off, signs out when the application was away for more than 90 s', async () => {
    const user = await createUser('away');
    await signInThroughForm(web.page, baseUrl, user.email, user.password, { keepLoggedIn: false });
    await web.page.waitForURL(`${baseUrl}/ko/roasting`);
    expect(await localValue(web.page, 'persistSession')).toBe('false');
    await comeBackAfter(120_000);
    await web.page.waitForURL(`${baseUrl}/ko/login?next=%2Froasting`);
    await expect.poll(() => localValue(web.page, 'crema-log-auth')).toBeNull();
    await expect.poll(() => web.page.locator('input[name=email]').isVisible()).toBe(true);
  });

  it('switched off, signs out also when the application is reopened on the sign-in page', async () => {
    const user = await createUser('reopen');
    await signInThroughForm(web.page, baseUrl, user.email, user.password, { keepLoggedIn: false });
    await web.page.waitForURL(`${baseUrl}/ko/roasting`);
    await web.page.goto(`${baseUrl}/robots.txt`);
    await web.page.evaluate(() => localStorage.setItem('sessionHeartbeat', String(Date.now() - 120_000)));
    await web.page.goto(`${baseUrl}/ko/login`);
    await web.page.waitForURL(`${baseUrl}/ko/login?next=%2Froasting`);
    await expect.poll(() => localValue(web.page, 'crema-log-auth')).toBeNull();
  });

  it('switched off, keeps the session across a reload within 90 s', async () => {
    const user = await createUser('reload');
    await signInThroughForm(web.page, baseUrl, user.email, user.password, { keepLoggedIn: false });
    await web.page.waitForURL(`${baseUrl}/ko/roasting`);
    await comeBackAfter(30_000);
    await expect.poll(() => web.page.getByTestId('signed-in-as').isVisible()).toBe(true);
    expect(path()).toBe('/ko/roasting');
  });

  it('switched on, keeps the session however long the application was away', async () => {
    const user = await createUser('stay');
    await signInThroughForm(web.page, baseUrl, user.email, user.password);
    await web.page.waitForURL(`${baseUrl}/ko/roasting`);
    expect(await localValue(web.page, 'persistSession')).toBe('true');
    await comeBackAfter(3_600_000);
    await expect.poll(() => web.page.getByTestId('signed-in-as').isVisible()).toBe(true);
  });
});

describe('password recovery', () => {
  it('sends the reset mail and shows where it went, with a way back to the form', async () => {
    const user = await createUser('forgot');
    await web.page.goto(`${baseUrl}/ko/forgot-password`);
    await web.page.locator('input[name=email]').fill(` ${user.email} `);
    await web.page.locator('form button[type=submit]').click();
    await expect.poll(() => web.page.getByText(`${user.email} 주소로 비밀번호 재설정 링크를 보냈습니다.`).isVisible()).toBe(true);
    expect(sql(db, `select t.redirect_to from auth.one_time_tokens t join auth.users u on u.id = t.user_id
                    where u.email = :'email' and t.purpose = 'recovery'`, { email: user.email })).toBe(`${baseUrl}/auth/reset-password`);
    await web.page.getByRole('button', { name: '다른 이메일로 다시 시도' }).click();
    await expect.poll(() => web.page.locator('input[name=email]').isVisible()).toBe(true);
  });

  it('follows the mailed link to the reset page, which sets the new password once', async () => {
    const user = await createUser('reset');
    await web.page.goto(`${baseUrl}/ko/forgot-password`);
    await web.page.locator('input[name=email]').fill(user.email);
    await web.page.locator('form button[type=submit]').click();
    await expect.poll(() => web.page.getByRole('button', { name: '다른 이메일로 다시 시도' }).isVisible()).toBe(true);
    const link = /https?:\/\/[^\s"'<>]+\/auth\/v1\/verify\?[^\s"'<>]+/.exec(lastMailTo(db, user.email, inject('secret')));
    expect(link).not.toBeNull();
    await web.page.goto(link![0].replaceAll('&amp;', '&'));
    await web.page.waitForURL((url) => url.pathname === '/auth/reset-password');
    await expect.poll(() => web.page.getByRole('heading', { level: 1 }).textContent()).toBe('Set a new password');
    await web.page.locator('input[name=password]').fill('short');
    await web.page.locator('input[name=passwordConfirm]').fill('short');
    await web.page.locator('form button[type=submit]').click();
    await expect.poll(() => web.page.getByRole('alert').textContent()).toBe('Password must be at least 8 characters.');
    await web.page.locator('input[name=password]').fill('new-roast-pass-1');
    await web.page.locator('input[name=passwordConfirm]').fill('new-roast-pass-1');
    await web.page.locator('form button[type=submit]').click();
    await expect.poll(() => web.page.getByRole('heading', { level: 1 }).textContent()).toBe('Password changed');

    const fresh = await web.browser.newContext();
    const again = await fresh.newPage();
    await signInThroughForm(again, baseUrl, user.email, 'new-roast-pass-1');
    await again.waitForURL(`${baseUrl}/ko/roasting`);
    await fresh.close();
    // The flag is used up: the same page now says the link expired.
    await web.page.goto(`${baseUrl}/auth/reset-password?lang=ko`);
    await expect.poll(() => web.page.getByRole('heading', { level: 1 }).textContent()).toBe('링크가 만료되었습니다');
  });

  it.each([
    ['?lang=en', 'This link has expired'],
    ['?locale=ko', '링크가 만료되었습니다'],
  ])('the reset page without a recovery in progress (%s) says the link expired', async (query, heading) => {
    await web.page.goto(`${baseUrl}/auth/reset-password${query}`);
    await expect.poll(() => web.page.getByRole('heading', { level: 1 }).textContent()).toBe(heading);
  });
});

