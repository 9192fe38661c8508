// The live screen's between-batch tools in Chromium against the real service, the simulated roaster at twenty
// times the pace: reference roasts (five overlays, a sixth and a curveless log refused, the target-profile star
// moving between logs of one coffee, the coffee's target loaded once as the reference, its First Crack alert and
// the BT comparison), a roast template's controls shown without anything sent, and a plan of three batches
// followed to the end.
import type { Page } from 'playwright-core';
import { beforeEach, describe, expect, inject, it } from 'vitest';
import { sql } from '../lib/cluster.mjs';
import { localValue, pagePerTest, signInThroughForm } from './lib/browser';
import { restUser, type RestUser } from './lib/rest-user';
import { themeShots } from './lib/theme-shots';
import { createUser, type TestUser } from './lib/users';

const baseUrl = inject('baseUrl');
const anonKey = inject('anonKey');
const db = inject('db');
// Set to a folder to keep PNGs of the tools in both editions and themes.
const SHOTS = process.env.CREMA_LIVE_TOOLS_SCREENSHOTS;

const slot = pagePerTest({ locale: 'ko-KR', viewport: { width: 1400, height: 1000 } });
let user: TestUser;
let rest: RestUser;
let machineId: string;

beforeEach(async () => {
  user = await createUser('tools');
  rest = await restUser(baseUrl, anonKey, user.email, user.password);
  machineId = (await rest.insert<{ id: string }>('roaster_machines', { user_id: user.id, name: '시뮬레이터', preset: 'simulation' })).id;
});

async function openScreen(locale: 'ko' | 'en', graphSettings?: Record<string, unknown>, local: Record<string, string> = {}): Promise<Page> {
  const { page } = slot;
  await signInThroughForm(page, baseUrl, user.email, user.password);
  await page.waitForURL((url) => !url.pathname.endsWith('/login'));
  await page.evaluate(
    ({ settings, values }) => {
      if (settings) localStorage.setItem('graphSettings', JSON.stringify(settings));
      for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
    },
    { settings: graphSettings, values: local },
  );
  await page.goto(`${baseUrl}/${locale}/roasting/new-log?timeScale=20`);
  await page.getByTestId('roaster-select').waitFor();
  return page;
}

async function connectSimulation(page: Page) {
  const select = page.getByTestId('roaster-select');
  await select.locator(`option[value="${machineId}"]`).waitFor({ state: 'attached' });
  await select.selectOption(machineId);
  await expect.poll(() => page.getByRole('button', { name: '시작' }).isEnabled()).toBe(true);
}

const curve = (seconds: number, offset: number) =>
  Array.from({ length: Math.floor((seconds + 30) / 2) + 1 }, (_, i) => {
    const time = i * 2 - 30;
    const bt = time < 0 ? 200 : 90 + offset + time * 0.2;
    return { time, bt, et: bt + 40, btRor: 12, etRor: 8, power: 70, airflow: null, drumSpeed: null, gas: 70, timestamp: '' };
  });

async function addLog(name: string, fields: Record<string, unknown>) {
  return (await rest.insert<{ id: string }>('roasting_logs', { user_id: user.id, log_name: name, bean_name: 'Kenya AA', input_amount: 1000, output_amount: 850, elapsed_time: 600, ...fields })).id;
}

const dialog = (page: Page) => page.locator('[role=dialog][aria-modal=true]');
const row = (page: Page, id: string) => dialog(page).locator(`li[data-log-id="${id}"]`);
const toast = (page: Page, text: string) => page.getByText(text, { exact: false }).first();
const chartReferences = (page: Page) => page.getByTestId('live-chart').getAttribute('data-references');

describe('reference roasts', () => {
  it('overlays five logs, moves the target profile, loads it for its coffee and alerts from it', async () => {
    const coffee = await rest.insert<{ id: string }>('coffees', { user_id: user.id, name: 'Kenya AA', green_stock: 10, roasted_stock: 0 });
    const oldTarget = await addLog('옛 목표', { coffee_id: coffee.id, is_target_profile: true, temperature_data: curve(600, 0), first_crack_time: 400 });
    const newTarget = await addLog('새 목표', {
      coffee_id: coffee.id, temperature_data: curve(600, 5), first_crack_time: 70, events: [{ time: 70, label: 'First Crack', color: '#8b5cf6' }],
    });
    const empty = await addLog('곡선 없음', {});
    const others = [];
    for (let i = 1; i <= 4; i++) others.push(await addLog(`참고 ${i}`, { temperature_data: curve(3600, i * 3) }));

    const page = await openScreen('ko', { eventDisplayMode: 'et', alertLeadSec: 60, alertSoundEnabled: false });
    await connectSimulation(page);
    await page.getByRole('button', { name: '기준 로스팅' }).first().click();
    await row(page, empty).waitFor();

    await row(page, empty).locator('.reference-row__choose').click();
    await toast(page, '이 로스팅에는 온도 기록이 없습니다.').waitFor();
    for (const id of [oldTarget, ...others]) await row(page, id).locator('.reference-row__choose').click();
    await expect.poll(() => dialog(page).getByTestId('overlay-count').textContent()).toBe('5/5개 선택');
    await row(page, newTarget).locator('.reference-row__choose').click();
    await toast(page, '최대 5개').waitFor();
    expect(await chartReferences(page)).toBe('5');

    // The star moves the target from the other log of the coffee; the unique index would refuse two.
    await row(page, newTarget).getByRole('button', { name: '목표 프로파일로 지정' }).click();
    await toast(page, '목표 프로파일로 지정했습니다.').waitFor();
    const targets = () => sql(db, `select string_agg(log_name, ',' order by log_name) from public.roasting_logs where user_id = :'id' and is_target_profile`, { id: user.id });
    expect(targets()).toBe('새 목표');
    expect(await row(page, oldTarget).getByRole('button', { name: '목표 프로파일로 지정' }).count()).toBe(1);

    await dialog(page).getByRole('button', { name: '모두 해제' }).click();
    await expect.poll(() => chartReferences(page)).toBe('0');

    // Choosing the coffee loads its target as the reference, once.
    await page.getByRole('tab', { name: '배치' }).click();
    await page.locator('#batch-green-bean').selectOption(coffee.id);
    await toast(page, '목표 프로파일을 기준으로 불러왔습니다.').waitFor();
    await expect.poll(() => chartReferences(page)).toBe('1');

    await page.getByRole('button', { name: '시작' }).click();
    await page.keyboard.press('Control+s');
    // First Crack of the reference at 70 s, sixty seconds ahead: due from 10 s.
    await toast(page, '곧 1차크랙').waitFor({ timeout: 20_000 });
    const compare = page.getByTestId('ref-compare');
    await compare.waitFor();
    expect(await compare.textContent()).toMatch(/^기준 대비새 목표[+-]?\d+°C$/);
    expect(['onTrack', 'above', 'below']).toContain(await compare.getAttribute('data-tone'));

    // Five overlays with the events on ET, for a look.
    await page.getByRole('tab', { name: '장비' }).click();
    await page.getByRole('button', { name: /^기준 로스팅/ }).last().click();
    for (const id of others) await row(page, id).locator('.reference-row__choose').click();
    await expect.poll(() => dialog(page).getByTestId('overlay-count').textContent()).toBe('5/5개 선택');
    await themeShots(page, SHOTS, 'reference-dialog-ko');
    await dialog(page).getByRole('button', { name: '완료' }).click();
    expect(await page.getByTestId('live-chart').getAttribute('data-event-display')).toBe('et');
    await expect.poll(() => chartReferences(page)).toBe('5');
    await themeShots(page, SHOTS, 'five-overlays-et-ko');

    // The English edition of the dialog and the chart.
    await page.goto(`${baseUrl}/en/roasting/new-log?timeScale=20`);
    await page.getByRole('button', { name: 'Reference' }).first().click();
    for (const id of [newTarget, ...others]) await row(page, id).locator('.reference-row__choose').click();
    await expect.poll(() => dialog(page).getByTestId('overlay-count').textContent()).toBe('5/5 selected');
    await themeShots(page, SHOTS, 'reference-dialog-en');
    await dialog(page).getByRole('button', { name: 'Done' }).click();
    await expect.poll(() => chartReferences(page)).toBe('5');
    await themeShots(page, SHOTS, 'five-overlays-en');
  });
});

describe('roast templates on the live screen', () => {
  it('shows a template power of 70 and nothing else, and names a template deleted meanwhile', async () => {
    await rest.insert('roasting_templates', { user_id: user.id, name: '오래된 템플릿', initial_airflow: 40 });
    const gone = await rest.insert<{ id: string }>('roasting_templates', { user_id: user.id, name: '지워질 템플릿', initial_power: 50 });
    await rest.insert('roasting_templates', { user_id: user.id, name: '파워 70', initial_power: 70 });
    const page = await openScreen('ko');
    const powerBar = page.locator('.control-bar').filter({ hasText: '파워' }).locator('.control-bar__value');
    const airBar = page.locator('.control-bar').filter({ hasText: '에어' }).locator('.control-bar__value');
    const drumBar = page.locator('.control-bar').filter({ hasText: '드럼' }).locator('.control-bar__value');
    const before = [await airBar.textContent(), await drumBar.textContent()];

    await page.getByRole('button', { name: '템플릿', exact: true }).click();
    const names = dialog(page).locator('.template-row strong');
    await expect.poll(() => names.allTextContents()).toEqual(['파워 70', '지워질 템플릿', '오래된 템플릿']);
    await themeShots(page, SHOTS, 'template-modal-ko');
    await dialog(page).locator('.template-row').first().click();
    await toast(page, '"파워 70" 템플릿을 적용했습니다.').waitFor();
    expect(await powerBar.textContent()).toBe('70');
    expect([await airBar.textContent(), await drumBar.textContent()]).toEqual(before);
    expect(await page.locator('label').filter({ hasText: '제어 그래프' }).locator('input').isChecked()).toBe(true);
    expect(await page.getByTestId('applied-template').textContent()).toContain('파워 70');
    // No roaster is connected: a control sent would have been refused with this notice.
    expect(await page.getByText('먼저 로스터를 연결해주세요.').count()).toBe(0);

    // Deleted after the list was read.
    await page.getByRole('button', { name: '템플릿', exact: true }).click();
    const goneRow = dialog(page).locator(`[data-template-id="${gone.id}"]`);
    await goneRow.waitFor();
    await rest.remove('roasting_templates', `id=eq.${gone.id}`);
    await goneRow.click();
    await toast(page, `템플릿을 찾을 수 없습니다. (${gone.id})`).waitFor();
    expect(await powerBar.textContent()).toBe('70');

    await dialog(page).getByRole('button', { name: '템플릿 해제' }).click();
    await expect.poll(() => powerBar.textContent()).toBe('-');
  });
});

describe('following a roasting plan', () => {
  it('applies each batch, marks it done on save (queued too) and ends the plan', { timeout: 120_000 }, async () => {
    const coffee = await rest.insert<{ id: string }>('coffees', { user_id: user.id, name: 'Kenya AA', green_stock: 10, roasted_stock: 0 });
    const lot = await rest.insert<{ id: string }>('green_bean_lots', {
      user_id: user.id, lot_number: 'LOT261216-001', coffee_id: coffee.id, bean_name: 'Kenya AA 로트', initial_quantity_kg: 5, current_quantity_kg: 5,
    });
    const plan = await rest.insert<{ id: string }>('roasting_plans', { user_id: user.id, name: '오늘', status: 'active' });
    const item = (position: number, fields: Record<string, unknown>) =>
      rest.insert<{ id: string }>('roasting_plan_items', { plan_id: plan.id, user_id: user.id, position, planned_input_g: 1500, ...fields });
    const items = [
      await item(0, { source_type: 'lot', green_bean_lot_id: lot.id, bean_name: 'Kenya AA 로트', label: '로트 배치' }),
      await item(1, { source_type: 'coffee', coffee_id: coffee.id, bean_name: 'Kenya AA', label: '원두 배치' }),
      await item(2, { source_type: 'product', bean_name: '하우스 블렌드', label: '블렌드 배치' }),
    ];
    const page = await openScreen('ko', undefined, { activeRoastingPlanId: plan.id });
    await connectSimulation(page);
    const banner = page.getByTestId('plan-banner');
    await expect.poll(() => banner.textContent()).toContain('플랜 0/3');
    expect(await banner.textContent()).toContain('지금: 로트 배치');
    expect(await localValue(page, 'activeRoastingPlanItemId')).toBe(items[0].id);
    await themeShots(page, SHOTS, 'plan-banner-ko');

    await page.getByRole('tab', { name: '배치' }).click();
    await expect.poll(() => page.locator('#batch-lot').inputValue()).toBe(lot.id);
    expect(await page.locator('#batch-input').inputValue()).toBe('1500');

    const roastAndSave = async () => {
      await page.getByRole('button', { name: '시작' }).click();
      await page.keyboard.press('Control+s');
      await page.getByRole('tab', { name: '배치' }).click();
      await page.locator('#batch-output').fill('1300');
      await page.getByRole('button', { name: '종료', exact: true }).click();
      await page.getByRole('dialog', { name: '로스팅 종료' }).getByRole('button', { name: '저장' }).click();
    };
    const itemStates = () =>
      sql(db, `select string_agg(status || ':' || coalesce(roast_log_id::text, '-'), ',' order by position) from public.roasting_plan_items where plan_id = :'id'`, { id: plan.id });

    await roastAndSave();
    await expect.poll(() => itemStates()).toMatch(/^done:[0-9a-f-]{36},pending:-,pending:-$/);
    await page.getByRole('tab', { name: '장비' }).click();
    await expect.poll(() => banner.textContent()).toContain('지금: 원두 배치');
    expect(await banner.textContent()).toContain('플랜 1/3');
    await expect.poll(() => page.locator('#batch-green-bean').inputValue()).toBe(coffee.id);
    expect(await page.locator('#batch-input').inputValue()).toBe('1500');

    // The log's own request cut at the browser: the roast waits in the queue, its batch is done without a log.
    const logWrites = /\/rest\/v1\/(roasting_logs|rpc\/save_roasting_log_with_stock)/;
    await page.route(logWrites, (route) => (route.request().method() === 'POST' ? route.abort('internetdisconnected') : route.continue()));
    await roastAndSave();
    await expect.poll(() => itemStates()).toMatch(/^done:[0-9a-f-]{36},done:-,pending:-$/);
    await expect.poll(() => page.locator('#batch-green-bean').inputValue()).toBe('하우스 블렌드');
    await page.unroute(logWrites);

    await roastAndSave();
    const finished = page.getByRole('dialog', { name: '플랜 완료' });
    await finished.waitFor();
    expect(itemStates()).toMatch(/^done:[0-9a-f-]{36},done:-,done:[0-9a-f-]{36}$/);
    await themeShots(page, SHOTS, 'plan-finished-ko');
    await finished.getByRole('button', { name: '마치기' }).click();
    await page.waitForURL(`${baseUrl}/ko/roasting`);
    expect(sql(db, `select status from public.roasting_plans where id = :'id'`, { id: plan.id })).toBe('completed');
    expect([await localValue(page, 'activeRoastingPlanId'), await localValue(page, 'activeRoastingPlanItemId')]).toEqual([null, null]);
  });
});
