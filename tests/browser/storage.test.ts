// A browser that refuses site data: the head guard swaps in memory storage, the notice shows, pages still work,
// and a reload forgets the sign-in.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { launchWithSiteDataBlocked, signInThroughForm } from './lib/browser';
import { createUser } from './lib/users';

const baseUrl = inject('baseUrl');
let profile: string;
let context: BrowserContext;
let page: Page;

beforeAll(async () => {
  profile = mkdtempSync(join(tmpdir(), 'crema-blocked-profile-'));
  context = await launchWithSiteDataBlocked(profile);
  page = await context.newPage();
});
afterAll(async () => {
  await context?.close();
  rmSync(profile, { recursive: true, force: true });
});

describe('blocked local storage', () => {
  it('shows the notice, keeps pages working, and loses the sign-in on reload', async () => {
    await page.goto(`${baseUrl}/robots.txt`);
    // The profile really refuses storage, before any of our code runs.
    expect(await page.evaluate(() => {
      try {
        localStorage.getItem('x');
        return 'allowed';
      } catch (error) {
        return (error as DOMException).name;
      }
    })).toBe('SecurityError');

    const user = await createUser('blocked');
    await signInThroughForm(page, baseUrl, user.email, user.password);
    await page.waitForURL(`${baseUrl}/ko/roasting`);
    await expect.poll(() => page.getByText('이 브라우저는 저장을 막고 있어요.').isVisible()).toBe(true);
    await expect.poll(() => page.getByTestId('signed-in-as').isVisible()).toBe(true);
    expect(await page.evaluate(() => (window as { __clStorageFallback?: boolean }).__clStorageFallback)).toBe(true);

    // Moving inside the application keeps the in-memory session.
    await page.locator('a[href="/ko/mypage"]').first().click();
    await page.waitForURL(`${baseUrl}/ko/mypage`);
    await expect.poll(() => page.getByRole('heading', { level: 1 }).textContent()).toBe('마이페이지');

    await page.reload();
    await page.waitForURL(`${baseUrl}/ko/login?next=%2Fmypage`);
    await expect.poll(() => page.getByText('이 브라우저는 저장을 막고 있어요.').isVisible()).toBe(true);
  });

  it('shows the English notice on English pages', async () => {
    await page.goto(`${baseUrl}/en/login`);
    await expect.poll(() => page.getByText('This browser is blocking storage.').isVisible()).toBe(true);
  });
});
