// Debian's Chromium driven through playwright-core (never a downloaded browser), and the page steps the tests share.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';

const CHROMIUM = '/usr/bin/chromium';
const ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export function launchBrowser(): Promise<Browser> {
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: ARGS });
}

// A browser profile whose content settings refuse all site data: local storage then throws, as in a locked-down
// private window.
export function launchWithSiteDataBlocked(profileDir: string): Promise<BrowserContext> {
  mkdirSync(join(profileDir, 'Default'), { recursive: true });
  writeFileSync(
    join(profileDir, 'Default/Preferences'),
    JSON.stringify({ profile: { default_content_setting_values: { cookies: 2 } } }),
  );
  return chromium.launchPersistentContext(profileDir, { executablePath: CHROMIUM, headless: true, args: ARGS });
}

export async function signInThroughForm(page: Page, baseUrl: string, email: string, password: string, options: { path?: string; keepLoggedIn?: boolean } = {}) {
  await page.goto(`${baseUrl}${options.path ?? '/ko/login'}`);
  await page.locator('input[name=email]').fill(email);
  await page.locator('input[name=password]').fill(password);
  if (options.keepLoggedIn === false) await page.locator('input[name=rememberLogin]').uncheck({ force: true });
  await page.locator('form button[type=submit]').click();
}

export async function localValue(page: Page, key: string): Promise<string | null> {
  return page.evaluate((k) => localStorage.getItem(k), key);
}
