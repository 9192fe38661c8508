// The green-bean ledger screen against the real service: receive, re-receive through the coffee's existing lot,
// withdraw, correct, the tiles in the chosen weight unit, the ledger and its CSV, and bad input that writes nothing.
import { readFileSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { beforeEach, describe, expect, inject, it } from 'vitest';
import { pagePerTest, signInThroughForm } from './lib/browser';
import { sql } from '../lib/cluster.mjs';
import { createUser, type TestUser } from './lib/users';

const baseUrl = inject('baseUrl');
const db = inject('db');
const web = pagePerTest({ locale: 'ko-KR', acceptDownloads: true });
let user: TestUser;
let alerts: string[];

beforeEach(async () => {
  user = await createUser('ledger');
  alerts = [];
  web.page.on('dialog', (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
  });
});

async function openLedger(unit: 'g' | 'kg' | 'oz' = 'kg') {
  await web.page.addInitScript((chosen) => localStorage.setItem('weightUnit', chosen), unit);
  await signInThroughForm(web.page, baseUrl, user.email, user.password, { path: '/ko/login?next=%2Ffactory%2Finventory' });
  await web.page.waitForURL(`${baseUrl}/ko/factory/inventory`);
  await web.page.getByRole('heading', { name: '원료수불부' }).waitFor();
}

// The modal one: the cookie banner is a dialog too.
const dialog = (page: Page) => page.locator('[role=dialog][aria-modal=true]');
const ledgerRows = () =>
  sql(db, `select string_agg(concat_ws('/', l.bean_name, t.transaction_type, t.quantity_kg, t.balance_kg, t.reason), ' ; '
                             order by t.created_at)
             from public.green_bean_transactions t join public.green_bean_lots l on l.id = t.lot_id
            where t.user_id = :'id'`, { id: user.id });

async function receive(page: Page, fields: { coffee?: string; beanName?: string; quantity: string; unitPrice?: string }) {
  await page.getByRole('button', { name: '+ 신규 입고' }).click();
  const box = dialog(page);
  if (fields.coffee) await box.locator('select[name=coffeeId]').selectOption({ label: fields.coffee });
  if (fields.beanName !== undefined) await box.locator('input[name=beanName]').fill(fields.beanName);
  await box.locator('input[name=quantity]').fill(fields.quantity);
  if (fields.unitPrice) await box.locator('input[name=unitPrice]').fill(fields.unitPrice);
  await box.getByRole('button', { name: '입고 등록' }).click();
}

async function moveStock(page: Page, lotNumber: string, type: string, figure: string, submit: string) {
  await page.locator(`tr[data-lot="${lotNumber}"]`).getByRole('button', { name: '출고' }).click();
  const box = dialog(page);
  await box.locator('select[name=type]').selectOption({ label: type });
  await box.locator('input[name=figure]').fill(figure);
  await box.getByRole('button', { name: submit }).click();
  await box.waitFor({ state: 'detached' });
}

describe('green-bean ledger', () => {
  it('receives, re-receives, withdraws and corrects a lot, and shows it in the chosen unit', async () => {
    sql(db, `insert into public.coffees (user_id, name, country, process) values (:'id', 'Kenya AA', 'Kenya', 'Washed')`, { id: user.id });
    await openLedger('kg');
    const page = web.page;

    await receive(page, { coffee: 'Kenya AA', quantity: '12.346', unitPrice: '9000' });
    await dialog(page).waitFor({ state: 'detached' });
    const lotNumber = sql(db, `select lot_number from public.green_bean_lots where user_id = :'id'`, { id: user.id });
    expect(lotNumber).toMatch(/^LOT\d{6}-\d{3}$/);
    await page.locator(`tr[data-lot="${lotNumber}"]`).waitFor();

    // A second receipt for the same coffee lands on its lot as a re-receipt.
    await receive(page, { coffee: 'Kenya AA', quantity: '3' });
    const box = dialog(page);
    await expect.poll(() => box.locator('.dialog-notice').textContent()).toBe(
      `이미 등록된 로트(${lotNumber})가 있어 입고 처리 화면으로 연결했어요. 수량을 확인하고 저장해주세요.`,
    );
    expect(await box.locator('select[name=type]').inputValue()).toBe('in');
    expect(await box.locator('input[name=figure]').inputValue()).toBe('3');
    expect(await box.locator('input[name=reason]').inputValue()).toBe('재입고');
    await box.getByRole('button', { name: '추가 입고 처리' }).click();
    await box.waitFor({ state: 'detached' });

    await moveStock(page, lotNumber, '출고', '2.35', '출고 처리');
    await moveStock(page, lotNumber, '재고 조정', '10', '재고 조정 처리');
    expect(ledgerRows()).toBe('Kenya AA/in/12.35/12.35/신규 입고 ; Kenya AA/in/3.00/15.35/재입고 ; Kenya AA/out/2.35/13.00 ; Kenya AA/adjustment/3.00/10.00');
    expect(sql(db, `select count(*) from public.green_bean_lots where user_id = :'id'`, { id: user.id })).toBe('1');

    const tile = (name: string) => page.locator(`[data-tile="${name}"] .tile__value`);
    await expect.poll(() => tile('totalStock').textContent()).toBe('10kg');
    expect(await tile('activeLots').textContent()).toBe('1개');
    expect(await tile('stockValue').textContent()).toBe('₩9만');
    expect(await page.locator(`tr[data-lot="${lotNumber}"] [data-cell=stock]`).textContent()).toBe('10kg');

    // The same stock in ounces after the unit changes.
    await page.evaluate(() => localStorage.setItem('weightUnit', 'oz'));
    await page.addInitScript(() => localStorage.setItem('weightUnit', 'oz'));
    await page.reload();
    await expect.poll(() => tile('totalStock').textContent()).toBe('352.7oz');

    // The ledger tab and its CSV.
    await page.getByRole('tab', { name: '입출고 내역' }).click();
    await page.locator('tr[data-type=adjustment]').waitFor();
    expect(await page.locator('tbody tr').count()).toBe(4);
    // One date, newest first as written: the balance reads down without jumps.
    const kinds = await page.locator('tbody tr').evaluateAll((rows) => rows.map((row) => row.getAttribute('data-type')));
    expect(kinds).toEqual(['adjustment', 'out', 'in', 'in']);
    const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'CSV' }).click()]);
    expect(download.suggestedFilename()).toMatch(/^crema-log-inventory-transactions-\d{4}-\d{2}-\d{2}\.csv$/);
    const csv = readFileSync((await download.path())!, 'utf8');
    expect(csv.startsWith('\uFEFF')).toBe(true);
    expect(csv.split('\n')).toHaveLength(5);
    expect(csv).toMatch(/,in,[^\n]*,재입고,/);

    // The synchronisation draws a roast once, leaves a discarded one alone, and says what it did.
    sql(db, `insert into public.roasting_logs (user_id, log_name, bean_name, input_amount, is_hidden)
             values (:'id', 'Batch 7', 'Kenya AA', 2135, false), (:'id', 'Thrown away', 'Kenya AA', 1000, true)`, { id: user.id });
    await page.getByRole('button', { name: '로스팅 로그 동기화' }).click();
    await expect.poll(() => page.locator('[data-sync-report]').textContent()).toBe('동기화 완료: 1개 성공');
    expect(sql(db, `select current_quantity_kg from public.green_bean_lots where user_id = :'id'`, { id: user.id })).toBe('7.86');
    await page.getByRole('button', { name: '로스팅 로그 동기화' }).click();
    await expect.poll(() => page.locator('[data-sync-report]').textContent()).toBe('동기화할 로스팅 로그가 없습니다.');
  });

  it.each([
    ['', '입고량을(를) 입력해주세요.'],
    ['-1', '입고량은(는) 0보다 커야 합니다.'],
    ['abc', '입고량은(는) 유효한 숫자여야 합니다.'],
    ['1000001', '입고량이(가) 너무 큽니다. (최대 1,000,000)'],
    ['12kg', '입고량은(는) 유효한 숫자여야 합니다.'],
  ])('refuses the quantity "%s" inside the dialog and writes nothing', async (quantity, message) => {
    await openLedger();
    await receive(web.page, { beanName: '에티오피아 예가체프 G1', quantity });
    const box = dialog(web.page);
    await expect.poll(() => box.getByRole('alert').textContent()).toBe(message);
    expect(await box.locator('[data-error=quantity]').textContent()).toBe(message);
    expect(alerts).toEqual([]);
    expect(sql(db, `select count(*) from public.green_bean_lots where user_id = :'id'`, { id: user.id })).toBe('0');
  });
});
