// The live roasting screen in Chromium against the real service: a simulated roaster registered through the REST
// API, a whole roast recorded twenty times faster (Start, Charge and First Crack by key, Turning Point and Dry End
// by themselves, Drop, End) with the batch tab filled from the user's coffee and lot, saved with its curve, events,
// weights and stock movements; and a roast that survives a reload through the recovery offer.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { beforeEach, describe, expect, inject, it } from 'vitest';
import { pagePerTest, signInThroughForm } from './lib/browser';
import { sql } from '../lib/cluster.mjs';
import { restUser, type RestUser } from './lib/rest-user';
import { createUser, type TestUser } from './lib/users';

const baseUrl = inject('baseUrl');
const anonKey = inject('anonKey');
const db = inject('db');
const SCREEN = `${baseUrl}/ko/roasting/new-log?timeScale=20`;
// Set to a folder to keep PNGs of the screen mid-roast in both themes, for a look at the chart.
const SHOTS = process.env.CREMA_LIVE_SCREENSHOTS;

const slot = pagePerTest({ locale: 'ko-KR', viewport: { width: 1400, height: 1000 } });
let user: TestUser;
let rest: RestUser;
let machineId: string;

beforeEach(async () => {
  user = await createUser('live');
  rest = await restUser(baseUrl, anonKey, user.email, user.password);
  const row = await rest.insert<{ id: string }>('roaster_machines', { user_id: user.id, name: '시뮬레이터', preset: 'simulation' });
  machineId = row.id;
});

// `graphSettings`: the chart settings kept on the device before the screen opens.
async function openScreen(graphSettings?: Record<string, number>): Promise<Page> {
  const { page } = slot;
  await signInThroughForm(page, baseUrl, user.email, user.password);
  await page.waitForURL((url) => !url.pathname.endsWith('/login'));
  if (graphSettings) await page.evaluate((s) => localStorage.setItem('graphSettings', JSON.stringify(s)), graphSettings);
  await page.goto(SCREEN);
  await page.getByRole('heading', { name: '새 로스팅' }).waitFor();
  return page;
}

async function connectSimulation(page: Page, start = '시작') {
  const select = page.getByTestId('roaster-select');
  await select.locator(`option[value="${machineId}"]`).waitFor({ state: 'attached' });
  await select.selectOption(machineId);
  await expect.poll(() => page.getByRole('button', { name: start }).isEnabled()).toBe(true);
}

// The roast clock as the stats strip shows it, in seconds.
async function roastSeconds(page: Page): Promise<number> {
  const text = (await page.getByTestId('roast-time').locator('.stat-card__value').textContent()) ?? '';
  const [m, s] = text.replace('-', '').split(':').map(Number);
  return m * 60 + s;
}

const stepButton = (page: Page, step: string) => page.locator(`[data-step="${step}"]`);

async function screenshots(page: Page) {
  if (!SHOTS) return;
  mkdirSync(SHOTS, { recursive: true });
  const consent = page.getByRole('button', { name: '필수만 허용' });
  if (await consent.isVisible()) await consent.click();
  for (const theme of ['light', 'dark']) {
    await page.evaluate((dark) => document.documentElement.classList.toggle('dark', dark), theme === 'dark');
    // The chart redraws on the next animation frame after the theme flips.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    await page.screenshot({ path: join(SHOTS, `live-${theme}.png`) });
    await page.getByTestId('live-chart').screenshot({ path: join(SHOTS, `chart-${theme}.png`) });
  }
  await page.evaluate(() => document.documentElement.classList.remove('dark'));
}

const storedRoasts = () =>
  sql(db, `select jsonb_array_length(temperature_data) || '|' || (temperature_data -> -1 ->> 'time') || '|' || events::text
                  || '|' || coalesce(client_uuid, '')
             from public.roasting_logs where user_id = :'id'`, { id: user.id });

// A coffee priced per kg with green stock, and its active lot without a price of its own.
async function addCoffeeWithLot() {
  const coffee = await rest.insert<{ id: string }>('coffees', {
    user_id: user.id, name: 'Kenya AA', country: 'Kenya', price: 12000, green_stock: 10, roasted_stock: 1,
  });
  const lot = await rest.insert<{ id: string }>('green_bean_lots', {
    user_id: user.id, lot_number: 'LOT261215-001', coffee_id: coffee.id, bean_name: 'Kenya AA',
    initial_quantity_kg: 5, current_quantity_kg: 5,
  });
  return { coffeeId: coffee.id, lotId: lot.id };
}

describe('live roasting screen', () => {
  it('records a whole roast with its batch details and moves the stock by the weights', async () => {
    const { coffeeId, lotId } = await addCoffeeWithLot();
    const page = await openScreen();
    await connectSimulation(page);
    await page.getByRole('button', { name: '시작' }).click();
    await page.getByTestId('live-badge').waitFor();

    await page.keyboard.press('Control+s');
    await expect.poll(() => stepButton(page, 'charge').textContent()).toContain('✓');
    // Dry End comes by itself once BT passes 150 °C (about 2:50 into the simulated roast).
    await expect.poll(() => stepButton(page, 'dryEnd').textContent(), { timeout: 30_000 }).toContain('✓');
    // Charge, then the Turning Point and Dry End found by the screen itself.
    expect(await page.getByRole('tab', { name: /^이벤트/ }).textContent()).toBe('이벤트 (3)');
    await expect.poll(() => roastSeconds(page), { timeout: 20_000 }).toBeGreaterThanOrEqual(240);
    await page.keyboard.press('Control+1');
    await expect.poll(() => stepButton(page, 'firstCrack').textContent()).toContain('✓');
    await expect.poll(() => page.getByTestId('next-step').textContent()).toContain('1차 크랙 후');
    await screenshots(page);

    await stepButton(page, 'drop').click();
    await page.getByText('기록이 일시 정지되었습니다').waitFor();

    // The batch tab: the coffee brings its lot along, the weights bring the cost.
    await page.getByRole('tab', { name: '배치' }).click();
    await page.locator('#batch-green-bean').selectOption(coffeeId);
    await expect.poll(() => page.locator('#batch-lot').inputValue()).toBe(lotId);
    await page.locator('[data-hint="lot-auto-picked"]').waitFor();
    await page.locator('#batch-input').fill('1000');
    await page.locator('#batch-output').fill('850');
    await expect.poll(() => page.locator('[data-figure="weight-loss"]').textContent()).toBe(' -15.0%');
    const cost = page.locator('[data-box="cost"]');
    await expect.poll(() => cost.textContent()).toContain('생두 원가 ₩12,000');
    expect(await cost.textContent()).toContain('원두 kg당 ₩14,118');

    await page.getByRole('button', { name: '종료', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: '로스팅 종료' });
    await dialog.getByRole('button', { name: '저장' }).waitFor();
    expect(await dialog.getByText('생두 이름과 투입량, 배출량이 비어 있습니다', { exact: false }).count()).toBe(0);
    await dialog.getByRole('button', { name: '저장' }).click();
    await dialog.waitFor({ state: 'detached' });
    const message = page.getByText('로스팅 로그가 저장되었습니다!', { exact: false });
    await message.waitFor();
    expect(await message.textContent()).toMatch(/^".+" 로스팅 로그가 저장되었습니다! \(생두 원가 약 12,000원\)/);

    const [samples, lastTime, events, clientUuid] = storedRoasts().split('|');
    // The page's timers fire late at twenty times the pace, so the tick count trails; the clock does not.
    expect(Number(samples)).toBeGreaterThan(100);
    expect(Number(lastTime)).toBeGreaterThanOrEqual(240);
    const marks = (JSON.parse(events) as { label: string; time: number }[]).sort((a, b) => a.time - b.time);
    expect(marks.map((e) => e.label)).toEqual(['Charge', 'Turning Point', 'Dry End', 'First Crack', 'Drop']);
    expect(marks[0].time).toBe(0);
    expect(clientUuid).toMatch(/^[0-9a-f-]{36}$/);
    expect(sql(db, `select concat_ws('/', bean_name, coffee_id, green_bean_lot_id, input_amount, output_amount)
                      from public.roasting_logs where user_id = :'id'`, { id: user.id }))
      .toBe(`Kenya AA/${coffeeId}/${lotId}/1000.00/850.00`);
    expect(sql(db, `select green_stock || '/' || roasted_stock from public.coffees where id = :'id'`, { id: coffeeId })).toBe('9.00/1.85');
    expect(sql(db, `select current_quantity_kg from public.green_bean_lots where id = :'id'`, { id: lotId })).toBe('4.00');
    // Back to idle: Prepare and Start offered again.
    await page.getByRole('button', { name: '준비' }).waitFor();
  });

  it('offers the roast after a reload and carries it on to one stored log', async () => {
    const page = await openScreen();
    await connectSimulation(page);
    await page.getByRole('button', { name: '시작' }).click();
    await page.keyboard.press('Control+s');
    await expect.poll(() => roastSeconds(page), { timeout: 20_000 }).toBeGreaterThanOrEqual(60);
    await page.getByText('자동 저장', { exact: false }).waitFor();
    const snapshot = await page.evaluate(() => JSON.parse(localStorage.getItem('autoSaveRoastingSession') ?? 'null'));
    expect(snapshot).toMatchObject({ isRoasting: true, selectedMachine: machineId });
    expect(snapshot.elapsedTime).toBeGreaterThan(30);

    await page.reload();
    const banner = page.getByTestId('recovery-banner');
    await banner.waitFor();
    await page.getByTestId('roaster-select').locator(`option[value="${machineId}"]`).waitFor({ state: 'attached' });
    await banner.getByRole('button', { name: '복구' }).click();
    await banner.waitFor({ state: 'detached' });
    await page.getByText('저장된 로스팅을 복구했습니다', { exact: false }).waitFor();
    expect(await stepButton(page, 'charge').textContent()).toContain('✓');
    expect(await page.getByTestId('roaster-select').inputValue()).toBe(machineId);

    // A recovered roast waits, paused, until the roaster says go on.
    await page.getByRole('button', { name: '재개' }).click();
    const resumedAt = await roastSeconds(page);
    // The clock carries on from the autosaved snapshot, which may be a tick older than what the screen last showed.
    expect(resumedAt).toBeGreaterThanOrEqual(Math.floor(snapshot.elapsedTime));
    await expect.poll(() => roastSeconds(page)).toBeGreaterThan(resumedAt + 10);

    await page.getByRole('button', { name: '종료', exact: true }).click();
    await page.getByRole('dialog', { name: '로스팅 종료' }).getByRole('button', { name: '저장' }).click();
    await page.getByText('로스팅 로그가 저장되었습니다!', { exact: false }).waitFor();
    const [, , events, clientUuid] = storedRoasts().split('|');
    expect(clientUuid).toBe(snapshot.clientUuid);
    expect((JSON.parse(events) as { label: string }[])[0].label).toBe('Charge');
  });
});

// Start, Charge by key, and the batch tab open.
async function chargedRoast(page: Page) {
  await page.getByRole('button', { name: '시작' }).click();
  await page.keyboard.press('Control+s');
  await expect.poll(() => stepButton(page, 'charge').textContent()).toContain('✓');
  await page.getByRole('tab', { name: '배치' }).click();
}

async function typeBean(page: Page, name: string, charge: string, drop: string) {
  await page.getByRole('button', { name: '직접 입력' }).click();
  await page.locator('#batch-green-bean').fill(name);
  await page.locator('#batch-input').fill(charge);
  await page.locator('#batch-output').fill(drop);
}

const endDialog = (page: Page) => page.getByRole('dialog', { name: '로스팅 종료' });
const chart = (page: Page) => page.getByTestId('live-chart');

describe('the roasts after the first', () => {
  it('starts a second roast of the visit from nothing after the first was discarded', async () => {
    const page = await openScreen({ maxTime: 120 });
    await connectSimulation(page);
    await chargedRoast(page);
    await typeBean(page, 'Panama Geisha', '1000', '850');
    await page.locator('textarea[name="notes"]').fill('첫 배치');
    // Past 90 s the time axis widens beyond the kept 120 s, and the Δ line has drawn points.
    await expect.poll(() => roastSeconds(page), { timeout: 20_000 }).toBeGreaterThanOrEqual(100);
    await expect.poll(async () => Number(await chart(page).getAttribute('data-max-time'))).toBeGreaterThan(120);
    expect(Number(await chart(page).getAttribute('data-delta-points'))).toBeGreaterThan(20);

    await page.getByRole('button', { name: '종료', exact: true }).click();
    await endDialog(page).getByRole('button', { name: '삭제' }).click();
    await page.getByRole('dialog', { name: '삭제' }).getByRole('button', { name: '삭제' }).click();
    await page.getByRole('button', { name: '준비' }).waitFor();
    await expect.poll(() => chart(page).getAttribute('data-max-time')).toBe('120');
    expect(await page.locator('#batch-green-bean').inputValue()).toBe('');
    expect(await page.locator('#batch-input').inputValue()).toBe('');
    expect(await page.locator('#batch-output').inputValue()).toBe('');
    expect(await page.locator('textarea[name="notes"]').inputValue()).toBe('');

    await chargedRoast(page);
    await expect.poll(() => roastSeconds(page), { timeout: 20_000 }).toBeGreaterThanOrEqual(20);
    // Only this roast's seconds: the first roast's hundred points are gone.
    const points = Number(await chart(page).getAttribute('data-delta-points'));
    expect(points).toBeGreaterThan(0);
    expect(points).toBeLessThanOrEqual((await roastSeconds(page)) + 1);
    expect(Number(await chart(page).getAttribute('data-delta-from'))).toBeLessThanOrEqual(2);
    expect(await chart(page).getAttribute('data-max-time')).toBe('120');
    expect(sql(db, `select count(*) from public.roasting_logs where user_id = :'id'`, { id: user.id })).toBe('0');
  });

  it('registers a typed bean once when the first save fails and the retry succeeds', async () => {
    const page = await openScreen();
    const asked: string[] = [];
    page.on('dialog', (dialog) => {
      asked.push(dialog.message());
      void dialog.accept();
    });
    let failed = false;
    await page.route('**/rest/v1/rpc/save_roasting_log_with_stock', async (route) => {
      if (failed) return route.continue();
      failed = true;
      await route.abort('failed');
    });
    await connectSimulation(page);
    await chargedRoast(page);
    await typeBean(page, 'Yirgacheffe Kochere', '1,000', '850');
    await expect.poll(() => roastSeconds(page), { timeout: 20_000 }).toBeGreaterThanOrEqual(30);

    await page.getByRole('button', { name: '종료', exact: true }).click();
    await endDialog(page).getByRole('button', { name: '저장' }).click();
    await expect.poll(() => asked.length).toBe(1);
    expect(asked[0]).toMatch(/^저장 실패: /);
    // The roast stays for the retry.
    await endDialog(page).getByRole('button', { name: '저장' }).click();
    await page.getByText('로스팅 로그가 저장되었습니다!', { exact: false }).waitFor();

    const count = (table: string) =>
      sql(db, `select count(*) from public.${table} where user_id = :'id' and name = 'Yirgacheffe Kochere'`, { id: user.id });
    expect([count('beans'), count('coffees')]).toEqual(['1', '1']);
    // The chooser offers the bean the save registered, without a reload.
    await expect.poll(() => page.locator('#batch-green-bean option', { hasText: 'Yirgacheffe Kochere' }).count()).toBe(1);
    // The message leads to the saved roast.
    const logName = sql(db, `select log_name from public.roasting_logs where user_id = :'id'`, { id: user.id });
    await page.locator('[data-box="saved-roast"]').getByRole('link', { name: '로스팅 기록 보기' }).click();
    await expect.poll(() => page.locator('tr[aria-current="true"] td').first().textContent()).toBe(`${logName} · 방금 저장됨`);
    expect(sql(db, `select concat_ws('/', l.input_amount, c.green_stock, c.roasted_stock)
                      from public.roasting_logs l join public.coffees c on c.id = l.coffee_id where l.user_id = :'id'`, { id: user.id }))
      .toBe('1000.00/0.00/0.85');
  });

  it('saves a roast charged beyond its lot, leaves the lot as it was and says so', async () => {
    const coffee = await rest.insert<{ id: string }>('coffees', { user_id: user.id, name: 'Kenya AA', price: 12000, green_stock: 10 });
    const lot = await rest.insert<{ id: string }>('green_bean_lots', {
      user_id: user.id, lot_number: 'LOT261215-002', coffee_id: coffee.id, bean_name: 'Kenya AA', initial_quantity_kg: 1, current_quantity_kg: 1,
    });
    const page = await openScreen();
    await connectSimulation(page);
    await chargedRoast(page);
    await page.locator('#batch-green-bean').selectOption(coffee.id);
    await expect.poll(() => page.locator('#batch-lot').inputValue()).toBe(lot.id);
    await page.locator('#batch-input').fill('2000');
    await page.locator('#batch-output').fill('1700');
    await expect.poll(() => roastSeconds(page), { timeout: 20_000 }).toBeGreaterThanOrEqual(30);

    await page.getByRole('button', { name: '종료', exact: true }).click();
    await endDialog(page).getByRole('button', { name: '저장' }).click();
    const message = page.getByText('로트에서 차감하지 않았습니다', { exact: false });
    await message.waitFor();
    expect(await message.textContent()).toMatch(/^".+" 로스팅 로그가 저장되었습니다! \(생두 원가 약 24,000원\)\n\n참고:\n선택한 로트의 재고가/);
    expect(sql(db, `select current_quantity_kg from public.green_bean_lots where id = :'id'`, { id: lot.id })).toBe('1.00');
    expect(sql(db, `select concat_ws('/', green_bean_lot_id, input_amount, coalesce(inventory_synced, false)) from public.roasting_logs where user_id = :'id'`, { id: user.id }))
      .toBe(`${lot.id}/2000.00/f`);
    expect(sql(db, `select green_stock from public.coffees where id = :'id'`, { id: coffee.id })).toBe('8.00');
  });
});

// Set CREMA_LIVE_SCREENSHOTS to a folder to keep the live screen and the End dialog at 1280×800 in both locales
// and both themes, for a look at layout and texts.
describe.skipIf(!SHOTS)('the live screen as seen', () => {
  const TEXTS = {
    ko: { start: '시작', end: '종료', dialog: '로스팅 종료', consent: '필수만 허용' },
    en: { start: 'Start', end: 'End', dialog: 'End roast', consent: 'Essential only' },
  } as const;

  it.each(['ko', 'en'] as const)('in %s', async (locale) => {
    const { page } = slot;
    const texts = TEXTS[locale];
    await page.setViewportSize({ width: 1280, height: 800 });
    await signInThroughForm(page, baseUrl, user.email, user.password, { path: `/${locale}/login` });
    await page.waitForURL((url) => !url.pathname.endsWith('/login'));
    await page.goto(`${baseUrl}/${locale}/roasting/new-log?timeScale=20`);
    await page.getByRole('button', { name: texts.consent }).click();
    await connectSimulation(page, texts.start);
    await page.getByRole('button', { name: texts.start }).click();
    await page.keyboard.press('Control+s');
    await expect.poll(() => roastSeconds(page), { timeout: 20_000 }).toBeGreaterThanOrEqual(200);
    const shoot = async (name: string) => {
      for (const theme of ['light', 'dark']) {
        await page.evaluate((dark) => document.documentElement.classList.toggle('dark', dark), theme === 'dark');
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        await page.screenshot({ path: join(SHOTS!, `${name}-${locale}-${theme}.png`) });
      }
    };
    mkdirSync(SHOTS!, { recursive: true });
    await page.evaluate(() => window.scrollTo(0, 0));
    await shoot('live');
    await page.getByRole('button', { name: texts.end, exact: true }).scrollIntoViewIfNeeded();
    await shoot('live-commands');
    await stepButton(page, 'drop').click();
    await page.getByRole('button', { name: texts.end, exact: true }).click();
    await page.getByRole('dialog', { name: texts.dialog }).waitFor();
    await shoot('end-dialog');
  });
});
