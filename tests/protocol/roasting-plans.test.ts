// Roasting plans through the real client and crema-cloud: a plan read with its items in one request, ordered inside
// the embed as asked and limited to the reader's rows; created and edited whole; items marked done once; the local
// pointers cleared when they name a plan that is not the user's active one.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { FakeStorage } from '../../web/frame/testing/fake-storage';
import {
  ACTIVE_PLAN_ITEM_KEY,
  ACTIVE_PLAN_KEY,
  completePlanIfDone,
  createPlan,
  fetchActivePlan,
  fetchPlanWithItems,
  markItemDone,
  type PlanContext,
  type PlanItemDraft,
  replacePendingItems,
} from '../../web/roasting/plans/roasting-plans';
import { type Gateway, startGateway, USER_A, USER_B } from './gateway';

const PLAN = '00000000-0000-4000-8000-0000000000a1';
const THEIR_PLAN = '00000000-0000-4000-8000-0000000000b1';
const MY_COFFEE = '00000000-0000-4000-8000-0000000000c1';
const THEIR_COFFEE = '00000000-0000-4000-8000-0000000000c9';
const LOG_1 = '00000000-0000-4000-8000-0000000000d1';
const LOG_2 = '00000000-0000-4000-8000-0000000000d2';

let gw: Gateway;

function storeWith(entries: Record<string, string>): FakeStorage {
  const store = new FakeStorage();
  for (const [key, value] of Object.entries(entries)) store.setItem(key, value);
  return store;
}

const entriesOf = (store: FakeStorage) => Object.fromEntries(store.items);

function context(user: string, store = new FakeStorage()): PlanContext & { store: FakeStorage; lines: string[] } {
  const lines: string[] = [];
  return { client: gw.client(gw.userToken(user)), store, log: (line) => void lines.push(line), lines };
}

const coffeeItem = (bean: string, coffeeId: string | null = null, grams: number | null = null): PlanItemDraft => ({
  source_type: 'coffee', coffee_id: coffeeId, green_bean_lot_id: null, product_id: null, bean_name: bean, label: bean,
  planned_input_g: grams,
});

beforeAll(async () => {
  gw = await startGateway();
  gw.sql(`
    insert into public.coffees (id, user_id, name) values
      ('${MY_COFFEE}', '${USER_A}', 'Ethiopia'), ('${THEIR_COFFEE}', '${USER_B}', 'Theirs');
    insert into public.roasting_logs (id, user_id, bean_name) values
      ('${LOG_1}', '${USER_A}', 'one'), ('${LOG_2}', '${USER_A}', 'two');
    insert into public.roasting_plans (id, user_id, name, status) values
      ('${PLAN}', '${USER_A}', 'Seeded', 'archived'), ('${THEIR_PLAN}', '${USER_B}', 'Their plan', 'active');
    insert into public.roasting_plan_items (plan_id, user_id, position, source_type, bean_name, planned_input_g) values
      ('${PLAN}', '${USER_A}', 2, 'coffee', 'third', 500),
      ('${PLAN}', '${USER_A}', 0, 'coffee', 'first', null),
      ('${PLAN}', '${USER_A}', 1, 'coffee', 'second', 900),
      -- written past the owner checks, as an older edition could have: the reader's rules still hide it
      ('${PLAN}', '${USER_B}', 3, 'coffee', 'not mine', 100),
      ('${THEIR_PLAN}', '${USER_B}', 0, 'coffee', 'their item', null);`);
});

afterAll(async () => {
  await gw?.stop();
});

describe('a plan read with its items in one request', () => {
  const read = (order: (q: any) => any, user = USER_A) =>
    order(gw.client(gw.userToken(user)).from('roasting_plans').select('name, items:roasting_plan_items(bean_name)').eq('id', PLAN));

  it.each([
    ['by position', (q: any) => q.order('position', { referencedTable: 'items' }), ['first', 'second', 'third']],
    ['by position, descending', (q: any) => q.order('position', { referencedTable: 'items', ascending: false }),
      ['third', 'second', 'first']],
    ['by weight, missing weights last', (q: any) => q.order('planned_input_g', { referencedTable: 'items', nullsFirst: false }),
      ['third', 'second', 'first']],
    ['by weight descending, missing weights first',
      (q: any) => q.order('planned_input_g', { referencedTable: 'items', ascending: false, nullsFirst: true }),
      ['first', 'second', 'third']],
  ])('orders the embedded items %s, showing only the reader\'s rows', async (_, order, beans) => {
    const { data, error } = await read(order);
    expect(error).toBeNull();
    expect(data.map((plan: any) => plan.items.map((item: any) => item.bean_name))).toEqual([beans]);
  });

  it('shows another user nothing of the plan', async () => {
    const { data, error } = await read((q) => q.order('position', { referencedTable: 'items' }), USER_B);
    expect(error).toBeNull();
    expect(data).toEqual([]);
  });

  it.each([
    ['an embed that is not in the request', 'position', 'lots', 'PGRST108'],
    ['a column the embedded table does not have', 'nope', 'items', '42703'],
    ['a column of the parent, not of the embed', 'name', 'items', '42703'],
  ])('answers 400 for %s', async (_, column, table, code) => {
    const { error, status } = await read((q) => q.order(column, { referencedTable: table }));
    expect(status).toBe(400);
    expect(error?.code).toBe(code);
  });
});

describe('plan functions', () => {
  it('creates a plan whole, archiving the active one, and points at it', async () => {
    const ctx = context(USER_A);
    const first = await createPlan(ctx, USER_A, 'Morning', [coffeeItem('Ethiopia', MY_COFFEE, 6000), coffeeItem('Kenya')]);
    expect(first?.items.map((i) => [i.position, i.bean_name, i.status, i.planned_input_g])).toEqual([
      [0, 'Ethiopia', 'pending', 6000], [1, 'Kenya', 'pending', null]]);
    expect(entriesOf(ctx.store)).toEqual({ [ACTIVE_PLAN_KEY]: first!.id });

    ctx.store.setItem(ACTIVE_PLAN_ITEM_KEY, first!.items[0].id);
    const second = await createPlan(ctx, USER_A, 'Afternoon', [coffeeItem('Brazil')]);
    expect(entriesOf(ctx.store)).toEqual({ [ACTIVE_PLAN_KEY]: second!.id });
    expect((await fetchPlanWithItems(ctx, first!.id))?.status).toBe('archived');

    // An item naming another user's coffee is refused and the active plan stays.
    expect(await createPlan(ctx, USER_A, 'Broken', [coffeeItem('Mine'), coffeeItem('Theirs', THEIR_COFFEE)])).toBeNull();
    expect(ctx.lines).toEqual(['[roastingPlan] createPlan 실패']);
    expect(entriesOf(ctx.store)).toEqual({ [ACTIVE_PLAN_KEY]: second!.id });
    const active = await fetchActivePlan(context(USER_A), USER_A);
    expect([active?.name, active?.status, active?.items.map((i) => i.bean_name)]).toEqual(['Afternoon', 'active', ['Brazil']]);
  });

  it('edits the batches still to roast, keeping the done ones and the current one', async () => {
    const ctx = context(USER_A);
    const plan = (await createPlan(ctx, USER_A, 'Edit', ['d0', 'p1', 'cur', 'p3'].map((b) => coffeeItem(b))))!;
    const [d0, , cur] = plan.items;
    expect(await markItemDone(ctx, d0.id, LOG_1)).toBe(true);
    expect(await replacePendingItems(ctx, plan.id, USER_A, [coffeeItem('n1'), coffeeItem('n2', null, 250)], cur.id)).toBe(true);
    const edited = await fetchPlanWithItems(ctx, plan.id);
    expect(edited?.items.map((i) => `${i.position}:${i.bean_name}:${i.status}`)).toEqual([
      '0:d0:done', '2:cur:pending', '3:n1:pending', '4:n2:pending']);

    // Another user's plan is not theirs to edit, and its items stay.
    const theirs = context(USER_A);
    expect(await replacePendingItems(theirs, THEIR_PLAN, USER_A, [coffeeItem('x')], null)).toBe(false);
    expect(theirs.lines).toEqual(['[roastingPlan] replacePendingItems 실패']);
    expect(gw.sql(`select string_agg(bean_name, ',') from public.roasting_plan_items where plan_id = '${THEIR_PLAN}'`).trim())
      .toBe('their item');
  });

  it('marks an item done once and completes the plan when nothing is pending', async () => {
    const ctx = context(USER_A);
    const plan = (await createPlan(ctx, USER_A, 'Short', [coffeeItem('only')]))!;
    ctx.store.setItem(ACTIVE_PLAN_ITEM_KEY, plan.items[0].id);
    expect(await completePlanIfDone(ctx, plan.id)).toBe(false);
    expect(await markItemDone(ctx, plan.items[0].id, LOG_1)).toBe(true);
    expect(await markItemDone(ctx, plan.items[0].id, LOG_2)).toBe(true);
    const marked = await fetchPlanWithItems(ctx, plan.id);
    expect([marked?.items[0].status, marked?.items[0].roast_log_id]).toEqual(['done', LOG_1]);
    expect(await completePlanIfDone(ctx, plan.id)).toBe(true);
    expect(entriesOf(ctx.store)).toEqual({});
    expect((await fetchPlanWithItems(ctx, plan.id))?.status).toBe('completed');
  });

  it.each([
    ['an archived plan', PLAN],
    ["another user's plan", THEIR_PLAN],
    ['a plan that is gone', '00000000-0000-4000-8000-0000000000ff'],
  ])('clears a pointer to %s and takes the newest active plan', async (_, stale) => {
    const ctx = context(USER_A, storeWith({ [ACTIVE_PLAN_KEY]: stale, [ACTIVE_PLAN_ITEM_KEY]: 'stale-item' }));
    const newest = (await createPlan(context(USER_A), USER_A, `Newest ${stale}`, [coffeeItem('x')]))!;
    const active = await fetchActivePlan(ctx, USER_A);
    expect(active?.id).toBe(newest.id);
    expect(entriesOf(ctx.store)).toEqual({ [ACTIVE_PLAN_KEY]: newest.id });
  });
});

// Last in the file: it takes the procedures away from this file's database.
describe('plan functions on a cloud without the plan procedures', () => {
  beforeAll(async () => {
    gw.sql(`drop function public.create_roasting_plan(text, jsonb);
            drop function public.replace_pending_plan_items(uuid, jsonb, uuid);`);
    await gw.reloadSchema();
  });

  it('does the same steps one by one, and deletes a new plan whose items cannot be stored', async () => {
    const ctx = context(USER_A);
    const before = await fetchActivePlan(context(USER_A), USER_A);
    expect(await createPlan(ctx, USER_A, 'Step broken', [coffeeItem('Theirs', THEIR_COFFEE)])).toBeNull();
    expect(ctx.lines).toEqual(['[roastingPlan] createPlan items insert 실패 — 플랜 롤백']);
    expect(gw.sql(`select count(*) from public.roasting_plans where name = 'Step broken'`).trim()).toBe('0');

    const plan = (await createPlan(ctx, USER_A, 'Steps', ['a', 'cur', 'b'].map((b) => coffeeItem(b))))!;
    expect(plan.items.map((i) => `${i.position}:${i.bean_name}`)).toEqual(['0:a', '1:cur', '2:b']);
    expect((await fetchPlanWithItems(ctx, before!.id))?.status).toBe('archived');
    expect(await replacePendingItems(ctx, plan.id, USER_A, [coffeeItem('n')], plan.items[1].id)).toBe(true);
    expect((await fetchPlanWithItems(ctx, plan.id))?.items.map((i) => `${i.position}:${i.bean_name}`)).toEqual(['1:cur', '2:n']);
  });
});
