// Debian's Chromium driven through playwright-core (never a downloaded browser), and the page steps the tests share.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { chromium, type Browser, type BrowserContext, type BrowserContextOptions, type Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';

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

export interface PageSlot {
  browser: Browser;
  context: BrowserContext;
  page: Page;
}

// One browser for the calling file and a fresh context (no cookies, no storage) with one page for every test.
// Call at the top of a test file; the fields are filled in by the hooks it registers.
export function pagePerTest(contextOptions: BrowserContextOptions = {}): PageSlot {
  const slot = {} as PageSlot;
  beforeAll(async () => {
    slot.browser = await launchBrowser();
  });
  afterAll(async () => {
    await slot.browser?.close();
  });
  beforeEach(async () => {
    slot.context = await slot.browser.newContext(contextOptions);
    slot.page = await slot.context.newPage();
  });
  afterEach(async () => {
    await slot.context?.close();
  });
  return slot;
}

export async function signInThroughForm(page: Page, baseUrl: string, email: string, password: string, options: { path?: string; keepLoggedIn?: boolean } = {}) {
  await page.goto(`${baseUrl}${options.path ?? '/ko/login'}`);
  await page.locator('input[name=email]').fill(email);
  await page.locator('input[name=password]').fill(password);
  if (options.keepLoggedIn === false) await page.locator('input[name=rememberLogin]').uncheck({ force: true });
  await page.locator('form button[type=submit]').click();
}

export interface SignUpFields {
  name: string;
  nickname?: string;
  email: string;
  password: string;
  // The confirmation field; the password when absent.
  confirm?: string;
  consent?: boolean;
}

// Fills and submits the sign-up form already open in the page.
export async function submitSignUp(page: Page, fields: SignUpFields) {
  await page.locator('input[name=name]').fill(fields.name);
  if (fields.nickname !== undefined) await page.locator('input[name=nickname]').fill(fields.nickname);
  await page.locator('input[name=email]').fill(fields.email);
  await page.locator('input[name=password]').fill(fields.password);
  await page.locator('input[name=passwordConfirm]').fill(fields.confirm ?? fields.password);
  if (fields.consent !== false) await page.locator('input[name=consent]').check();
  await page.locator('form button[type=submit]').click();
}

export async function localValue(page: Page, key: string): Promise<string | null> {
  return page.evaluate((k) => localStorage.getItem(k), key);
}
