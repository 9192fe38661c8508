// The English edition stays English, and the language switch keeps the route.
import { describe, expect, inject, it } from 'vitest';
import { pagePerTest, signInThroughForm } from './lib/browser';
import { createUser } from './lib/users';

const baseUrl = inject('baseUrl');
const web = pagePerTest({ locale: 'ko-KR' });

const lang = () => web.page.evaluate(() => document.documentElement.lang);

describe('locale routing', () => {
  it('/en/roasting shows English, its links stay under /en, and 한국어 lands on /ko/roasting', async () => {
    const user = await createUser('english', { name: 'Jane Roaster', nickname: 'jane' });
    await signInThroughForm(web.page, baseUrl, user.email, user.password, { path: '/en/login' });
    await web.page.waitForURL(`${baseUrl}/en/roasting`);
    await expect.poll(() => web.page.getByRole('heading', { level: 1 }).textContent()).toBe('Roasting dashboard');
    expect(await lang()).toBe('en');
    expect(await web.page.getByTestId('signed-in-as').textContent()).toBe('Signed in as jane.');
    const links = await web.page.locator('header a[href^="/"]:not([hreflang])').evaluateAll((as) => as.map((a) => a.getAttribute('href')!));
    expect(links.length).toBeGreaterThan(5);
    expect(links.filter((href) => !href.startsWith('/en'))).toEqual([]);
    await web.page.locator('a[href="/en/mypage"]').click();
    await web.page.waitForURL(`${baseUrl}/en/mypage`);
    await expect.poll(() => web.page.getByRole('heading', { level: 1 }).textContent()).toBe('My Page');
    await web.page.locator('a[href="/en/roasting"]').first().click();
    await web.page.waitForURL(`${baseUrl}/en/roasting`);
    await web.page.getByRole('link', { name: '한국어' }).click();
    await web.page.waitForURL(`${baseUrl}/ko/roasting`);
    await expect.poll(() => web.page.getByRole('heading', { level: 1 }).textContent()).toBe('로스팅 대시보드');
    expect(await lang()).toBe('ko');
  });

  it('switches a public page to the same route in the other locale and back', async () => {
    await web.page.goto(`${baseUrl}/en/forgot-password`);
    await expect.poll(() => web.page.getByRole('heading', { level: 1 }).textContent()).toBe('Forgot password');
    await web.page.getByRole('link', { name: '한국어' }).click();
    await web.page.waitForURL(`${baseUrl}/ko/forgot-password`);
    await expect.poll(() => web.page.getByRole('heading', { level: 1 }).textContent()).toBe('비밀번호 찾기');
    expect(await lang()).toBe('ko');
    await web.page.getByRole('link', { name: 'ENG' }).click();
    await web.page.waitForURL(`${baseUrl}/en/forgot-password`);
    expect(await lang()).toBe('en');
  });

  it.each([
    ['ko-KR', '/ko/login'],
    ['en-US', '/en/login'],
  ])('the root page picks by the browser language %s', async (locale, landing) => {
    const other = await web.browser.newContext({ locale });
    const root = await other.newPage();
    await root.goto(`${baseUrl}/`);
    await root.waitForURL(`${baseUrl}${landing}`);
    await other.close();
  });

  it('shows the not-found page for an unknown route inside a locale', async () => {
    await web.page.goto(`${baseUrl}/en/no-such-page`);
    await expect.poll(() => web.page.getByRole('heading', { level: 1 }).textContent()).toBe('Page not found');
    await web.page.goto(`${baseUrl}/ko/no-such-page`);
    await expect.poll(() => web.page.getByRole('heading', { level: 1 }).textContent()).toBe('페이지를 찾을 수 없습니다');
  });
});
