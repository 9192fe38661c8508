// A first-time roaster's walk at 1280×800, in each edition, against the real service and the simulated roaster:
// sign up, quick-add the simulation roaster, roast at ten times the pace and save; receive a lot priced "15,000";
// try to withdraw more than it holds; and every table's actions within reach.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, inject, it } from 'vitest';
import { translate } from '../../web/frame/messages';
import { pagePerTest, submitSignUp } from './lib/browser';
import { sql } from '../lib/cluster.mjs';
import { uniqueEmail } from './lib/users';

const baseUrl = inject('baseUrl');
const db = inject('db');
const VIEWPORT = { width: 1280, height: 800 };
// Set to a folder to keep PNGs of the ledger and its dialogs in both themes.
const SHOTS = process.env.CREMA_STOCK_SCREENSHOTS;

const slot = pagePerTest({ viewport: VIEWPORT, acceptDownloads: true });
const modal = (page: Page) => page.locator('[role=dialog][aria-modal=true]');

async function shoot(page: Page, name: string) {
  if (!SHOTS) return;
  mkdirSync(SHOTS, { recursive: true });
  for (const theme of ['light', 'dark']) {
    await page.evaluate((dark) => document.documentElement.classList.toggle('dark', dark), theme === 'dark');
    await page.screenshot({ path: join(SHOTS, `${name}-${theme}.png`) });
  }
  await page.evaluate(() => document.documentElement.classList.remove('dark'));
}

// Every button of every table row lies wholly inside the viewport and is the element a click there reaches.
async function actionsWithinReach(page: Page) {
  const buttons = page.locator('table tbody button');
  const count = await buttons.count();
  expect(count).toBeGreaterThan(0);
  for (let i = 0; i < count; i++) {
    const button = buttons.nth(i);
    const box = (await button.boundingBox())!;
    expect(box.x).toBeGreaterThanOrEqual(0);
    expect(box.x + box.width).toBeLessThanOrEqual(VIEWPORT.width);
    const reached = await button.evaluate((element) => {
      const rect = element.getBoundingClientRect();
      const hit = document.elementFromPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
      return hit !== null && element.contains(hit);
    });
    expect(reached).toBe(true);
  }
}

describe.each(['ko', 'en'] as const)('first-time walk in the %s edition', (locale) => {
  const t = (key: string, values?: Record<string, string | number>) => translate(locale, key, values);

  it('roasts, saves, receives a priced lot and refuses an overdraw in the dialog', async () => {
    const page = slot.page;
    const dialogs: string[] = [];
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      void dialog.dismiss();
    });

    // Sign up; the new account lands on the roasting dashboard.
    const email = uniqueEmail(`walk-${locale}`);
    await page.goto(`${baseUrl}/${locale}/signup`);
    await submitSignUp(page, { name: 'Walker', nickname: `walker${locale}`, email, password: 'roast-2026!' });
    await page.waitForURL(`${baseUrl}/${locale}/roasting`, { timeout: 15_000 });
    const userId = sql(db, `select id from auth.users where email = :'email'`, { email });
    const decline = page.getByRole('button', { name: t('cookieConsent.declineButton') });
    await decline.waitFor();
    await decline.click();

    // Quick-add the simulation roaster from the live screen, roast at ten times the pace and save.
    await page.goto(`${baseUrl}/${locale}/roasting/new-log?timeScale=10`);
    await page.getByRole('heading', { name: t('roastingLog.title') }).waitFor();
    await page.getByRole('button', { name: t('roastingLog.graphRoaster.addRoaster') }).click();
    const quickAdd = modal(page);
    await quickAdd.locator('input[name=name]').fill('Sim');
    expect(await quickAdd.locator('select[name=preset]').inputValue()).toBe('simulation');
    await quickAdd.locator('button[type=submit]').click();
    await quickAdd.waitFor({ state: 'detached' });
    const start = page.getByRole('button', { name: t('roastingLog.controls.start'), exact: true });
    await expect.poll(() => start.isEnabled(), { timeout: 15_000 }).toBe(true);
    await start.click();
    await page.getByTestId('live-badge').waitFor();
    await page.keyboard.press('Control+s');
    await expect.poll(() => page.locator('[data-step="charge"]').textContent()).toContain('✓');
    await page.waitForTimeout(4000);
    await page.getByRole('button', { name: t('roastingLog.controls.end'), exact: true }).click();
    const end = page.getByRole('dialog', { name: t('roastingLog.saveConfirm.title') });
    await end.getByRole('button', { name: t('roastingLog.saveConfirm.save'), exact: true }).click();
    await end.waitFor({ state: 'detached' });
    const saved = t('roastingLog.saveMessage.saved', { name: '' }).replace('""', '');
    await page.getByText(saved.trim(), { exact: false }).first().waitFor({ timeout: 15_000 });
    expect(sql(db, `select count(*) from public.roasting_logs where user_id = :'id'`, { id: userId })).toBe('1');
    // The save message leads to the roast just saved.
    const logName = sql(db, `select log_name from public.roasting_logs where user_id = :'id'`, { id: userId });
    await page.locator('[data-box="saved-roast"]').getByRole('link', { name: t('roastingLog.saveMessage.viewRoast') }).click();
    await page.waitForURL(new RegExp(`/${locale}/roasting\\?log=`));
    await expect.poll(() => page.locator('tr[aria-current="true"] td').first().textContent())
      .toBe(`${logName} · ${t('roasting.justSaved')}`);

    // Receive a lot priced as people write prices.
    await page.goto(`${baseUrl}/${locale}/factory/inventory`);
    await page.getByRole('heading', { name: t('factory.inventory.title') }).waitFor();
    await page.getByRole('button', { name: t('factory.inventory.actions.newInbound') }).click();
    const inbound = modal(page);
    await inbound.locator('input[name=beanName]').fill('Kenya AA');
    await inbound.locator('input[name=quantity]').fill('30');
    await inbound.locator('input[name=unitPrice]').fill('15,000');
    await shoot(page, `${locale}-inbound`);
    await inbound.getByRole('button', { name: t('factory.inventory.addModal.submit') }).click();
    await inbound.waitFor({ state: 'detached' });
    expect(sql(db, `select current_quantity_kg || '/' || unit_price from public.green_bean_lots where user_id = :'id'`, { id: userId }))
      .toBe('30.00/15000.00');
    const lotRow = page.locator('tr[data-lot]');
    await lotRow.waitFor();
    await actionsWithinReach(page);
    await shoot(page, `${locale}-ledger-lots`);

    // Withdraw 50 kg of 30: refused inside the dialog, which stays open over its backdrop; nothing stored.
    await lotRow.getByRole('button', { name: t('factory.inventory.actions.withdraw'), exact: true }).click();
    const move = modal(page);
    await move.locator('input[name=figure]').fill('50');
    const outType = t('factory.inventory.transactionModal.types.out');
    await move.getByRole('button', { name: t('factory.inventory.transactionModal.submit', { type: outType }) }).click();
    const refusal = move.locator('[data-error=figure]');
    await expect.poll(() => refusal.textContent()).toBe(t('factory.inventory.validation.insufficient', { stock: 30 }));
    expect(await refusal.evaluate((element) => {
      const rect = element.getBoundingClientRect();
      return element.contains(document.elementFromPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    })).toBe(true);
    await shoot(page, `${locale}-withdraw-refused`);
    expect(await move.isVisible()).toBe(true);
    expect(sql(db, `select count(*) || '/' || (select current_quantity_kg from public.green_bean_lots where user_id = :'id')
                      from public.green_bean_transactions where user_id = :'id'`, { id: userId })).toBe('1/30.00');
    await move.getByRole('button', { name: t('factory.inventory.actions.cancel') }).click();
    await move.waitFor({ state: 'detached' });

    // The ledger tab in order, and no native alert anywhere on the way.
    await page.getByRole('tab', { name: t('factory.inventory.tabs.transactions') }).click();
    await page.locator('tr[data-type=in]').waitFor();
    await shoot(page, `${locale}-ledger-transactions`);
    expect(dialogs).toEqual([]);
  });
});
