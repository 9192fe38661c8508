// The roast save path in Chromium against the real service, through the developer bench /dev/roast-save: an
// offline save synchronised once with two windows open, a synchronisation that keeps exactly the roast the cloud
// refused, and a reload while the save's answer is on its way.
import type { Browser, BrowserContext, Page, Route } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it } from 'vitest';
import { launchBrowser, signInThroughForm } from './lib/browser';
import { sql } from '../lib/cluster.mjs';
import { createUser, type TestUser } from './lib/users';
import type { HarnessForm, RoastSaveHarnessDriver } from '../../web/app/dev/roast-save/roast-save-harness';

declare global {
  interface Window {
    __cremaRoastSaveHarness?: RoastSaveHarnessDriver;
  }
}

const baseUrl = inject('baseUrl');
const db = inject('db');
const HARNESS = `${baseUrl}/ko/dev/roast-save`;

let browser: Browser;
let context: BrowserContext;
let user: TestUser;
let dialogs: string[];

beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});
beforeEach(async () => {
  context = await browser.newContext({ locale: 'ko-KR' });
  user = await createUser('roastsave');
  dialogs = [];
});
afterEach(async () => {
  await context?.close();
});

// Every confirm is answered "cancel", as a user who wants the roast kept on the device would.
async function openHarness(signIn = false): Promise<Page> {
  const page = await context.newPage();
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    void dialog.dismiss();
  });
  if (signIn) {
    await signInThroughForm(page, baseUrl, user.email, user.password, { path: '/ko/login?next=%2Fdev%2Froast-save' });
    await page.waitForURL(HARNESS);
  } else {
    await page.goto(HARNESS);
  }
  await page.waitForFunction(() => window.__cremaRoastSaveHarness !== undefined);
  return page;
}

async function loadRoast(page: Page, form: Partial<HarnessForm>) {
  await page.evaluate((f) => window.__cremaRoastSaveHarness!.setForm(f), form);
  return page.evaluate(() => window.__cremaRoastSaveHarness!.load());
}
const save = (page: Page) => page.evaluate(() => window.__cremaRoastSaveHarness!.save());
const queue = (page: Page) => page.evaluate(() => window.__cremaRoastSaveHarness!.queue());
const notices = (page: Page) => page.evaluate(() => window.__cremaRoastSaveHarness!.state().notices.map((n) => n.text));

function addCoffee(name: string, green: number): string {
  return sql(db, `insert into public.coffees (user_id, name, green_stock, roasted_stock) values (:'id', :'name', :'green', 0)
                  returning id`, { id: user.id, name, green: String(green) });
}

function addLot(coffeeId: string, kg: number): string {
  return sql(db, `insert into public.green_bean_lots (user_id, lot_number, coffee_id, bean_name, initial_quantity_kg,
                                                      current_quantity_kg)
                  values (:'id', 'LOT261215-001', :'coffee', 'Kenya AA', :'kg', :'kg') returning id`,
    { id: user.id, coffee: coffeeId, kg: String(kg) });
}

// Rows and stock as the cloud holds them: the roasts of a client_uuid, the coffee's stock and its movements.
const rowsOf = (clientUuid: string) =>
  sql(db, `select count(*) from public.roasting_logs where client_uuid = :'uuid'`, { uuid: clientUuid });
const stockOf = (coffeeId: string) =>
  sql(db, `select green_stock || '/' || roasted_stock from public.coffees where id = :'id'`, { id: coffeeId });
const movementsOf = (coffeeId: string) =>
  sql(db, `select coalesce(string_agg(transaction_type || ':' || stock_type || ':' || quantity, ' ' order by transaction_type), '')
             from public.stock_transactions where coffee_id = :'id'`, { id: coffeeId });

describe('offline save and synchronisation', () => {
  it('queues a roast saved offline and stores it exactly once when two windows come back online', async () => {
    const coffee = addCoffee('Kenya AA', 10);
    const lot = addLot(coffee, 10);
    const first = await openHarness(true);
    const second = await openHarness();
    const loaded = await loadRoast(first, { coffeeId: coffee, lotId: lot, beanName: 'Kenya AA', logName: '오프라인 배치',
      inputAmount: '1000', outputAmount: '850' });
    expect(loaded.samples).toBeGreaterThan(1000);
    expect(loaded.clientUuid).toMatch(/^[0-9a-f-]{36}$/);

    await context.setOffline(true);
    const outcome = await save(first);
    expect(outcome).toMatchObject({ kind: 'queued', clientUuid: loaded.clientUuid });
    expect(outcome.notice?.text).toBe('"오프라인 배치" 로스팅 로그가 저장되었습니다! (오프라인 상태: 네트워크 연결 시 자동 동기화)');
    const queued = await queue(first);
    expect(queued.map((p) => [p.client_uuid, p.coffee_id, p.input_amount, p.output_amount])).toEqual([
      [loaded.clientUuid, coffee, 1000, 850],
    ]);
    expect(queued[0].temperature_data.length).toBe(loaded.samples);
    await expect.poll(() => queue(second), { timeout: 10_000 }).toHaveLength(1);
    expect(rowsOf(loaded.clientUuid!)).toBe('0');

    // Both windows hear the network come back; the cross-window lock lets one of them synchronise.
    await context.setOffline(false);
    for (const page of [first, second]) await expect.poll(() => queue(page), { timeout: 15_000 }).toEqual([]);
    await expect.poll(async () => [...(await notices(first)), ...(await notices(second))], { timeout: 10_000 }).toContain('오프라인 데이터 동기화 완료!\n성공: 1개');
    expect(rowsOf(loaded.clientUuid!)).toBe('1');
    expect(stockOf(coffee)).toBe('9.00/0.85');
    expect(movementsOf(coffee)).toBe('roast:roasted:0.85 use:green:-1.00');
    expect(sql(db, `select current_quantity_kg from public.green_bean_lots where id = :'id'`, { id: lot })).toBe('9.00');
    expect(dialogs).toEqual([]);

    // The sync button of either window finds nothing left to store, and says so on the page.
    await second.getByRole('button', { name: '지금 동기화' }).click();
    await expect.poll(() => second.locator('[data-field=notices] li').first().textContent(), { timeout: 10_000 }).toBe('동기화할 오프라인 데이터가 없습니다.');
    expect(await second.locator('[data-field=pending]').textContent()).toBe('오프라인 대기: 0개');
    expect(rowsOf(loaded.clientUuid!)).toBe('1');
  });

  it('keeps exactly the one queued roast the cloud refuses and reports it', async () => {
    const kept = addCoffee('Kenya AA', 10);
    const doomed = addCoffee('Sidamo', 10);
    const page = await openHarness(true);
    await context.setOffline(true);
    const saved: string[] = [];
    for (const [coffee, name] of [[kept, '첫 배치'], [doomed, '지울 커피 배치'], [kept, '셋째 배치']]) {
      const loaded = await loadRoast(page, { coffeeId: coffee, beanName: name, logName: name, inputAmount: '500', outputAmount: '420' });
      expect((await save(page)).kind).toBe('queued');
      saved.push(loaded.clientUuid!);
    }
    expect((await queue(page)).map((p) => p.log_name)).toEqual(['첫 배치', '지울 커피 배치', '셋째 배치']);
    // The coffee goes away while the roasts wait on the device.
    sql(db, `delete from public.coffees where id = :'id'`, { id: doomed });

    await context.setOffline(false);
    await expect.poll(() => queue(page), { timeout: 15_000 }).toHaveLength(1);
    expect((await queue(page))[0].client_uuid).toBe(saved[1]);
    await expect.poll(async () => (await notices(page))[0], { timeout: 10_000 }).toMatch(/^오프라인 데이터 동기화 결과\n\n성공: 2개\n실패: 1개\n\n실패 상세:\n1\. 지울 커피 배치: .+\n\n실패한 로그는 다음 동기화 시 재시도됩니다\.$/);
    expect(saved.map(rowsOf)).toEqual(['1', '0', '1']);
    expect(stockOf(kept)).toBe('9.00/0.84');
    expect(movementsOf(kept)).toBe('roast:roasted:0.42 roast:roasted:0.42 use:green:-0.50 use:green:-0.50');
  });
});

// The save reaches the cloud, which stores the roast; the answer is held back until the page has gone.
async function holdFirstSaveAnswer(page: Page): Promise<{ stored: Promise<void> }> {
  let reached!: () => void;
  const stored = new Promise<void>((done) => (reached = done));
  let holding = false;
  await page.route('**/rest/v1/rpc/save_roasting_log_with_stock', async (route: Route) => {
    if (holding) return route.continue();
    holding = true;
    await route.fetch();
    reached();
  });
  return { stored };
}

describe('the page goes away while the save is answered', () => {
  const form = (coffeeId: string) => ({ coffeeId, beanName: 'Kenya AA', logName: '새로고침 배치', inputAmount: '1000', outputAmount: '860' });

  it('on a reload, keeps the unanswered roast in the offline queue and stores it once when the page opens again', async () => {
    const coffee = addCoffee('Kenya AA', 10);
    const page = await openHarness(true);
    const loaded = await loadRoast(page, form(coffee));
    const { stored } = await holdFirstSaveAnswer(page);
    void save(page).catch(() => undefined);
    await stored;
    expect(rowsOf(loaded.clientUuid!)).toBe('1');

    await page.reload();
    await page.waitForFunction(() => window.__cremaRoastSaveHarness !== undefined);
    await expect.poll(() => notices(page), { timeout: 15_000 }).toContain('오프라인 데이터 동기화 완료!\n성공: 1개');
    expect(await queue(page)).toEqual([]);
    expect(rowsOf(loaded.clientUuid!)).toBe('1');
    expect(stockOf(coffee)).toBe('9.00/0.86');
    expect(movementsOf(coffee)).toBe('roast:roasted:0.86 use:green:-1.00');
    // The unanswered save was settled into the queue, so nothing is left to recover.
    expect(await page.evaluate(() => window.__cremaRoastSaveHarness!.recover())).toBe(false);
  });

  it('after the window died, recovers the roast with its client_uuid and stores it once when saved again', async () => {
    const coffee = addCoffee('Kenya AA', 10);
    const page = await openHarness(true);
    const loaded = await loadRoast(page, form(coffee));
    const { stored } = await holdFirstSaveAnswer(page);
    void save(page).catch(() => undefined);
    await stored;
    expect(rowsOf(loaded.clientUuid!)).toBe('1');
    await page.close({ runBeforeUnload: false });

    const reopened = await openHarness();
    expect(await reopened.evaluate(() => window.__cremaRoastSaveHarness!.recover())).toBe(true);
    const recovered = await reopened.evaluate(() => window.__cremaRoastSaveHarness!.state());
    expect(recovered).toMatchObject({ phase: 'ending', clientUuid: loaded.clientUuid, samples: expect.any(Number) });
    expect(recovered.form).toMatchObject(form(coffee));
    const again = await save(reopened);
    const logId = sql(db, `select id from public.roasting_logs where client_uuid = :'uuid'`, { uuid: loaded.clientUuid! });
    expect(again).toMatchObject({ kind: 'saved', logId });
    expect(again.notice?.text).toContain('"새로고침 배치" 로스팅 로그가 저장되었습니다!');
    expect(rowsOf(loaded.clientUuid!)).toBe('1');
    expect(stockOf(coffee)).toBe('9.00/0.86');
    expect(movementsOf(coffee)).toBe('roast:roasted:0.86 use:green:-1.00');
    expect(await queue(reopened)).toEqual([]);
    // The recovery snapshot went with the successful save.
    expect(await reopened.evaluate(() => window.__cremaRoastSaveHarness!.recover())).toBe(false);
  });
});
