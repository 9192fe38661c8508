// Roast templates and the roasting plan editor in Chromium against the real service. Templates: created with
// milestones and refused out of range, edited with a field cleared, duplicated to the top, deleted after the inline
// confirmation. Plans (on the development page): a coffee, a lot and a blend product lined up, reordered by
// dragging and stored in that order under the day's name; edit mode keeps what is done and in progress; a stored
// pointer to a plan that is not the user's active one is cleared.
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
// Set to a folder to keep PNGs of the screens in both editions and themes.
const SHOTS = process.env.CREMA_PLAN_SCREENSHOTS;

const web = pagePerTest({ viewport: { width: 1280, height: 860 } });
let user: TestUser;
let rest: RestUser;
let alerts: string[];

beforeEach(async () => {
  user = await createUser('plans');
  rest = await restUser(baseUrl, anonKey, user.email, user.password);
  alerts = [];
  web.page.on('dialog', (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
  });
});

const modal = (page: Page) => page.locator('[role=dialog][aria-modal=true]');
const cardNames = (page: Page) => page.locator('li[data-template] [data-field=name]').allTextContents();
const card = (page: Page, name: string) => page.locator(`li[data-template="${name}"]`);
const batchLabels = (page: Page) => modal(page).locator('li[data-batch]').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-batch')));

const shoot = (page: Page, name: string) => themeShots(page, SHOTS, name);

async function signInTo(page: Page, path: string) {
  await signInThroughForm(page, baseUrl, user.email, user.password, { path: `/ko/login?next=${encodeURIComponent(path)}` });
  await page.waitForURL(`${baseUrl}/ko${path}`);
}

interface StoredTemplate {
  name: string;
  description: string | null;
  initial_power: number | null;
  milestones: { time_seconds: number; power?: number }[] | null;
}

describe('roast templates', () => {
  it('creates, edits, duplicates and deletes templates', async () => {
    const page = web.page;
    await rest.insert('roasting_templates', {
      user_id: user.id, name: 'Ethiopia Light', description: 'floral', bean_type: 'Ethiopia Guji', roast_level: 'light',
      target_temp: 205, initial_power: 80, initial_airflow: 30, initial_drum_speed: 60,
      milestones: [60, 120, 180, 240].map((s) => ({ time_seconds: s, power: 70 })),
    });
    await signInTo(page, '/roasting/templates');
    await page.getByRole('heading', { name: '로스팅 템플릿', level: 1 }).waitFor();
    await expect.poll(() => cardNames(page)).toEqual(['Ethiopia Light']);
    expect(await card(page, 'Ethiopia Light').textContent()).toContain('외 1개');

    // A new template: out-of-range power is refused with nothing saved, then milestones at 2:30 and the next minute.
    await page.locator('button[name=newTemplate]').click();
    const box = modal(page);
    await box.locator('input[name=name]').fill('  Kenya Fast ');
    await box.locator('input[name=description]').fill('bright');
    await box.locator('input[name=power]').first().fill('120');
    await box.locator('button[type=submit]').click();
    await expect.poll(() => alerts).toEqual(['초기 화력은(는) 0~100 사이여야 합니다.']);
    await box.locator('input[name=power]').first().fill('80');
    await box.locator('button[name=addMilestone]').click();
    await box.locator('[data-milestone="1"] input[name=time]').fill('2:30');
    await box.locator('[data-milestone="1"] input[name=power]').fill('70');
    await box.locator('button[name=addMilestone]').click();
    expect(await box.locator('[data-milestone="2"] input[name=time]').inputValue()).toBe('03:30');
    await shoot(page, 'template-form-ko');
    await box.locator('button[type=submit]').click();
    await expect.poll(() => cardNames(page)).toEqual(['Kenya Fast', 'Ethiopia Light']);
    const stored = () => rest.select<StoredTemplate>('roasting_templates', 'select=name,description,initial_power,milestones&name=eq.Kenya%20Fast');
    expect(await stored()).toEqual([{ name: 'Kenya Fast', description: 'bright', initial_power: 80,
      milestones: [{ time_seconds: 150, power: 70 }, { time_seconds: 210 }] }]);

    // Editing with the description cleared stores it cleared; Escape closes the form.
    await card(page, 'Kenya Fast').locator('button[name=edit]').click();
    expect(await box.getByRole('heading').textContent()).toBe('템플릿 수정');
    await box.locator('input[name=description]').fill('');
    await box.locator('button[type=submit]').click();
    await expect.poll(async () => (await stored())[0]?.description).toBeNull();
    await page.reload();
    await expect.poll(() => cardNames(page)).toEqual(['Kenya Fast', 'Ethiopia Light']);
    expect(await card(page, 'Kenya Fast').locator('[data-field=description]').count()).toBe(0);
    await card(page, 'Kenya Fast').locator('button[name=edit]').click();
    await page.keyboard.press('Escape');
    await expect.poll(() => modal(page).count()).toBe(0);

    await card(page, 'Ethiopia Light').locator('button[name=duplicate]').click();
    await expect.poll(() => cardNames(page)).toEqual(['Ethiopia Light (복사본)', 'Kenya Fast', 'Ethiopia Light']);
    await shoot(page, 'templates-ko');

    const copy = card(page, 'Ethiopia Light (복사본)');
    await copy.locator('button[name=delete]').click();
    await copy.getByRole('button', { name: '취소' }).click();
    await copy.locator('button[name=delete]').click();
    await copy.locator('button[name=confirmDelete]').click();
    await expect.poll(() => cardNames(page)).toEqual(['Kenya Fast', 'Ethiopia Light']);
    expect((await rest.select('roasting_templates', 'select=name')).length).toBe(2);
    expect(alerts).toHaveLength(1);

    await page.goto(`${baseUrl}/en/roasting/templates`);
    await page.getByRole('heading', { name: 'Roast templates', level: 1 }).waitFor();
    await expect.poll(() => cardNames(page)).toEqual(['Kenya Fast', 'Ethiopia Light']);
    await shoot(page, 'templates-en');
    await card(page, 'Ethiopia Light').locator('button[name=edit]').click();
    await shoot(page, 'template-form-en');
  });

  it('shows the empty state to a user without templates', async () => {
    const page = web.page;
    await signInTo(page, '/roasting/templates');
    await page.getByRole('button', { name: '첫 템플릿 만들기' }).waitFor();
    await shoot(page, 'templates-empty-ko');
  });
});

interface StoredItem {
  id: string;
  position: number;
  label: string;
  bean_name: string;
  source_type: string;
  coffee_id: string | null;
  planned_input_g: number | null;
  status: string;
}

async function seedSources() {
  const guji = await rest.insert<{ id: string }>('coffees', { user_id: user.id, name: 'Ethiopia Guji', green_stock: 5 });
  const brazil = await rest.insert<{ id: string }>('coffees', { user_id: user.id, name: 'Brazil Cerrado', green_stock: 20 });
  await rest.insert('green_bean_lots', { user_id: user.id, lot_number: 'LOT-K1', bean_name: 'Kenya AA', origin: 'Nyeri',
    initial_quantity_kg: 10, current_quantity_kg: 3, status: 'active' });
  await rest.insert('products', { user_id: user.id, product_code: 'PRD0001', name: 'House Blend',
    bean_blend: [{ bean_name: 'Ethiopia Guji', percentage: 60 }, { bean_name: 'Brazil Cerrado', percentage: 40 }] });
  return { guji: guji.id, brazil: brazil.id };
}

const planItems = (planId: string) =>
  rest.select<StoredItem>('roasting_plan_items', `select=*&plan_id=eq.${planId}&order=position.asc`);

describe('roasting plan editor', () => {
  it('lines up a coffee, a lot and a blend, reorders them by dragging and starts the plan under the day', async () => {
    const page = web.page;
    const { guji, brazil } = await seedSources();
    await page.clock.setFixedTime(new Date(2026, 2, 5, 10, 0));
    await signInTo(page, '/dev/plan-editor');
    await page.locator('button[name=openCreate]').click();
    const box = modal(page);
    await box.locator('button[data-source="Ethiopia Guji"]').click();
    await box.locator('[data-tab=lot]').click();
    await box.locator('button[data-source="Kenya AA"]').click();
    await box.locator('[data-tab=product]').click();
    await box.locator('input[name=planSearch]').fill('prd0');
    await box.locator('button[data-source="House Blend"]').click();
    expect(await batchLabels(page)).toEqual(['Ethiopia Guji', 'Kenya AA · LOT-K1', 'House Blend · Ethiopia Guji', 'House Blend · Brazil Cerrado']);

    await box.locator('li[data-batch="Ethiopia Guji"] input[name=grams]').fill('6000');
    await expect.poll(() => box.locator('.plan-warning').textContent()).toBe('⚠️ 생두 재고보다 많이 계획했어요: Ethiopia Guji');
    await box.locator('li[data-batch="House Blend · Brazil Cerrado"]').dragTo(box.locator('li[data-batch="Ethiopia Guji"]'));
    expect(await batchLabels(page)).toEqual(['House Blend · Brazil Cerrado', 'Ethiopia Guji', 'Kenya AA · LOT-K1', 'House Blend · Ethiopia Guji']);
    await shoot(page, 'plan-create-ko');

    await box.locator('button[name=confirmPlan]').click();
    await page.waitForURL(`${baseUrl}/ko/roasting/new-log`);
    const [plan] = await rest.select<{ id: string; name: string; status: string }>('roasting_plans', 'select=id,name,status');
    expect([plan.name, plan.status]).toEqual(['로스팅 플랜 · 26. 3. 5.', 'active']);
    expect((await planItems(plan.id)).map((i) => [i.position, i.label, i.source_type, i.coffee_id, i.planned_input_g])).toEqual([
      [0, 'House Blend · Brazil Cerrado', 'product', brazil, null],
      [1, 'Ethiopia Guji', 'coffee', guji, 6000],
      [2, 'Kenya AA · LOT-K1', 'lot', null, null],
      [3, 'House Blend · Ethiopia Guji', 'product', guji, null],
    ]);
    expect(await localValue(page, 'activeRoastingPlanId')).toBe(plan.id);
  });

  it('edits the batches left, keeping the done and current ones, and clears pointers to other plans', async () => {
    const page = web.page;
    await seedSources();
    const plan = await rest.insert<{ id: string }>('roasting_plans', { user_id: user.id, name: 'Today', status: 'active' });
    for (const [position, bean] of ['Done One', 'Current', 'Later A', 'Later B'].entries()) {
      await rest.insert('roasting_plan_items', { user_id: user.id, plan_id: plan.id, position, source_type: 'coffee', bean_name: bean, label: bean });
    }
    const items = await planItems(plan.id);
    sql(db, `update public.roasting_plan_items set status = 'done' where id = :'id'`, { id: items[0].id });
    const archived = await rest.insert<{ id: string }>('roasting_plans', { user_id: user.id, name: 'Yesterday', status: 'archived' });
    const other = await createUser('plans-other');
    const theirs = await (await restUser(baseUrl, anonKey, other.email, other.password))
      .insert<{ id: string }>('roasting_plans', { user_id: other.id, name: 'Theirs', status: 'active' });

    await signInTo(page, '/dev/plan-editor');
    for (const stale of [archived.id, theirs.id]) {
      await page.evaluate(([planId, itemId]) => {
        localStorage.setItem('activeRoastingPlanId', planId);
        localStorage.setItem('activeRoastingPlanItemId', itemId);
      }, [stale, items[1].id]);
      await page.reload();
      await expect.poll(() => page.locator('[data-active-plan]').getAttribute('data-active-plan')).toBe(plan.id);
      expect([await localValue(page, 'activeRoastingPlanId'), await localValue(page, 'activeRoastingPlanItemId')]).toEqual([plan.id, null]);
    }

    await page.evaluate((itemId) => localStorage.setItem('activeRoastingPlanItemId', itemId), items[1].id);
    await page.reload();
    await page.locator('button[name=openEdit]:not([disabled])').click();
    const box = modal(page);
    expect(await box.locator('li[data-progress]').allTextContents()).toEqual(['1Done One완료', '2Current진행 중']);
    expect(await batchLabels(page)).toEqual(['Later A', 'Later B']);
    await box.locator('li[data-batch="Later A"] button[name=removeBatch]').click();
    await box.locator('button[data-source="Brazil Cerrado"]').click();
    await shoot(page, 'plan-edit-ko');
    await box.locator('button[name=confirmPlan]').click();
    await expect.poll(() => modal(page).count()).toBe(0);
    expect((await planItems(plan.id)).map((i) => `${i.position}:${i.label}:${i.status}`)).toEqual([
      '0:Done One:done', '1:Current:pending', '2:Later B:pending', '3:Brazil Cerrado:pending']);

    await page.goto(`${baseUrl}/en/dev/plan-editor`);
    await page.locator('button[name=openEdit]:not([disabled])').click();
    await modal(page).locator('[data-tab=product]').click();
    await shoot(page, 'plan-edit-en');
  });
});
