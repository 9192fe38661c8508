// The English edition stays English, and the language switch keeps the route.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it } from 'vitest';
import { launchBrowser, signInThroughForm } from './lib/browser';
import { createUser } from './lib/users';

const baseUrl = inject('baseUrl');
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
  context = await browser.newContext({ locale: 'ko-KR' });
  page = await context.newPage();
});
afterEach(async () => {
  await context.close();
});

const lang = () => page.evaluate(() => document.documentElement.lang);

describe('locale routing', () => {
  it('/en/roasting shows English, its links stay under /en, and 한국어 lands on /ko/roasting', async () => {
    const user = await createUser('english', { name: 'Jane Roaster', nickname: 'jane' });
    await signInThroughForm(page, baseUrl, user.email, user.password, { path: '/en/login' });
    await page.waitForURL(`${baseUrl}/en/roasting`);
    await expect.poll(() => page.getByRole('heading', { level: 1 }).textContent()).toBe('Roasting dashboard');
    expect(await lang()).toBe('en');
    expect(await page.getByTestId('signed-in-as').textContent()).toBe('Signed in as jane.');
    const links = await page.locator('header a[href^="/"]:not([hreflang])').evaluateAll((as) => as.map((a) => a.getAttribute('href')!));
    expect(links.length).toBeGreaterThan(5);
    expect(links.filter((href) => !href.startsWith('/en'))).toEqual([]);
    await page.locator('a[href="/en/mypage"]').click();
    await page.waitForURL(`${baseUrl}/en/mypage`);
    await expect.poll(() => page.getByRole('heading', { level: 1 }).textContent()).toBe('My Page');
    await page.locator('a[href="/en/roasting"]').first().click();
    await page.waitForURL(`${baseUrl}/en/roasting`);
    await page.getByRole('link', { name: '한국어' }).click();
    await page.waitForURL(`${baseUrl}/ko/roasting`);
    await expect.poll(() => page.getByRole('heading', { level: 1 }).textContent()).toBe('로스팅 대시보드');
    expect(await lang()).toBe('ko');
  });

  it('switches a public page to the same route in the other locale and back', async () => {
    await page.goto(`${baseUrl}/en/forgot-password`);
    await expect.poll(() => page.getByRole('heading', { level: 1 }).textContent()).toBe('Forgot password');
    await page.getByRole('link', { name: '한국어' }).click();
    await page.waitForURL(`${baseUrl}/ko/forgot-password`);
    await expect.poll(() => page.getByRole('heading', { level: 1 }).textContent()).toBe('비밀번호 찾기');
    expect(await lang()).toBe('ko');
    await page.getByRole('link', { name: 'ENG' }).click();
    await page.waitForURL(`${baseUrl}/en/forgot-password`);
    expect(await lang()).toBe('en');
  });

  it.each([
    ['ko-KR', '/ko/login'],
    ['en-US', '/en/login'],
  ])('the root page picks by the browser language %s', async (locale, landing) => {
    const other = await browser.newContext({ locale });
    const root = await other.newPage();
    await root.goto(`${baseUrl}/`);
    await root.waitForURL(`${baseUrl}${landing}`);
    await other.close();
  });

  it('shows the not-found page for an unknown route inside a locale', async () => {
    await page.goto(`${baseUrl}/en/no-such-page`);
    await expect.poll(() => page.getByRole('heading', { level: 1 }).textContent()).toBe('Page not found');
    await page.goto(`${baseUrl}/ko/no-such-page`);
    await expect.poll(() => page.getByRole('heading', { level: 1 }).textContent()).toBe('페이지를 찾을 수 없습니다');
  });
});
