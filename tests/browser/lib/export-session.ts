// What the export tests need from the run, built only on the values the suite provides (baseUrl, anonKey, db):
// Debian's Chromium, an account made through the sign-up call and the sign-in form.
import { randomUUID } from 'node:crypto';
import { chromium, type Browser, type Page } from 'playwright-core';

export interface ExportUser {
  id: string;
  email: string;
  password: string;
}

export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

export async function signUp(baseUrl: string, anonKey: string, label: string): Promise<ExportUser> {
  const email = `${label}-${randomUUID().slice(0, 8)}@test.local`;
  const password = 'correct-horse-9';
  const response = await fetch(`${baseUrl}/auth/v1/signup`, {
    method: 'POST',
    headers: { apikey: anonKey, 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, password, data: { name: '김로스터' } }),
  });
  const body = (await response.json()) as { user?: { id: string } };
  if (!response.ok || !body.user) throw new Error(`sign-up of ${email} failed: ${response.status} ${JSON.stringify(body)}`);
  return { id: body.user.id, email, password };
}

export async function signInTo(page: Page, baseUrl: string, user: ExportUser, next: string): Promise<void> {
  await page.goto(`${baseUrl}/ko/login?next=${encodeURIComponent(next)}`);
  await page.locator('input[name=email]').fill(user.email);
  await page.locator('input[name=password]').fill(user.password);
  await page.locator('form button[type=submit]').click();
  await page.waitForURL(`${baseUrl}/ko${next}`);
}
