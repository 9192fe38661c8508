// The live roasting screen in Chromium against the real service: a simulated roaster registered through the REST
// API, a whole roast recorded twenty times faster (Start, Charge and First Crack by key, Turning Point and Dry End
// by themselves, Drop, End) with the batch tab filled from the user's coffee and lot, saved with its curve, events,
// weights and stock movements; and a roast that survives a reload through the recovery offer.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { beforeEach, describe, expect, inject, it } from 'vitest';
import { pagePerTest, signInThroughForm } from './lib/browser';
import { sql } from './lib/cluster';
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

async function openScreen(): Promise<Page> {
  const { page } = slot;
  await signInThroughForm(page, baseUrl, user.email, user.password);
  await page.waitForURL((url) => !url.pathname.endsWith('/login'));
  await page.goto(SCREEN);
  await page.getByRole('heading', { name: '새 로스팅' }).waitFor();
  return page;
}

async function connectSimulation(page: Page) {
  const select = page.getByTestId('roaster-select');
  await select.locator(`option[value="${machineId}"]`).waitFor({ state: 'attached' });
  await select.selectOption(machineId);
  await expect.poll(() => page.getByRole('button', { name: '시작' }).isEnabled()).toBe(true);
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
