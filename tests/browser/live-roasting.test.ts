// The live roasting screen in Chromium against the real service: a simulated roaster registered through the REST
// API, a whole roast recorded twenty times faster (Start, Charge and First Crack by key, Drop, End, Save) and
// stored with its curve and events, and a roast that survives a reload through the recovery offer.
import type { Page } from 'playwright-core';
import { beforeEach, describe, expect, inject, it } from 'vitest';
import { pagePerTest, signInThroughForm } from './lib/browser';
import { sql } from './lib/cluster';
import { restUser } from './lib/rest-user';
import { createUser, type TestUser } from './lib/users';

const baseUrl = inject('baseUrl');
const anonKey = inject('anonKey');
const db = inject('db');
const SCREEN = `${baseUrl}/ko/roasting/new-log?timeScale=20`;

const slot = pagePerTest({ locale: 'ko-KR' });
let user: TestUser;
let machineId: string;

beforeEach(async () => {
  user = await createUser('live');
  const rest = await restUser(baseUrl, anonKey, user.email, user.password);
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

const storedRoasts = () =>
  sql(db, `select jsonb_array_length(temperature_data) || '|' || (temperature_data -> -1 ->> 'time') || '|' || events::text
                  || '|' || coalesce(client_uuid, '')
             from public.roasting_logs where user_id = :'id'`, { id: user.id });

describe('live roasting screen', () => {
  it('records and saves a simulated roast', async () => {
    const page = await openScreen();
    await connectSimulation(page);
    await page.getByRole('button', { name: '시작' }).click();
    await page.getByTestId('live-badge').waitFor();

    await page.keyboard.press('Control+s');
    await expect.poll(() => stepButton(page, 'charge').textContent()).toContain('✓');
    // Dry End comes by itself once BT passes 150 °C (about 3:30 into the simulated roast).
    await expect.poll(() => roastSeconds(page), { timeout: 20_000 }).toBeGreaterThanOrEqual(240);
    await page.keyboard.press('Control+1');
    await expect.poll(() => stepButton(page, 'firstCrack').textContent()).toContain('✓');
    await expect.poll(() => page.getByTestId('next-step').textContent()).toContain('1차 크랙 후');

    await stepButton(page, 'drop').click();
    await page.getByText('기록이 일시 정지되었습니다').waitFor();
    await page.getByRole('button', { name: '종료', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: '로스팅 종료' });
    await dialog.getByText('생두 이름과 투입량, 배출량이 비어 있습니다', { exact: false }).waitFor();
    await dialog.getByRole('button', { name: '저장' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByText('로스팅 로그가 저장되었습니다!', { exact: false }).waitFor();

    const [samples, lastTime, events, clientUuid] = storedRoasts().split('|');
    // The page's timers fire late at twenty times the pace, so the tick count trails; the clock does not.
    expect(Number(samples)).toBeGreaterThan(100);
    expect(Number(lastTime)).toBeGreaterThanOrEqual(240);
    const labels = (JSON.parse(events) as { label: string }[]).map((e) => e.label);
    expect(labels).toEqual(expect.arrayContaining(['Charge', 'First Crack', 'Drop']));
    expect(clientUuid).toMatch(/^[0-9a-f-]{36}$/);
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
    expect(resumedAt).toBeGreaterThanOrEqual(60);
    await expect.poll(() => roastSeconds(page)).toBeGreaterThan(resumedAt + 10);

    await page.getByRole('button', { name: '종료', exact: true }).click();
    await page.getByRole('dialog', { name: '로스팅 종료' }).getByRole('button', { name: '저장' }).click();
    await page.getByText('로스팅 로그가 저장되었습니다!', { exact: false }).waitFor();
    const [, , events, clientUuid] = storedRoasts().split('|');
    expect(clientUuid).toBe(snapshot.clientUuid);
    expect((JSON.parse(events) as { label: string }[])[0].label).toBe('Charge');
  });
});
