// The day's roasting plan in the cloud: creating it (the old active plan is archived), reading it with its items in
// position order, marking items done, completing it, replacing the batches still to roast, and the two local
// pointers to the active plan and the item being roasted. Creating and replacing go through one procedure call each
// so a failure cannot leave the user without a plan; a cloud without those procedures gets the same steps one by one.
import type { SupabaseClient } from '@supabase/supabase-js';

import { guardedLocalStorage, type KeyValueStore } from '../../frame/storage';
import { isMissingProcedure } from '../../inventory/lot-records';

export const ACTIVE_PLAN_KEY = 'activeRoastingPlanId';
export const ACTIVE_PLAN_ITEM_KEY = 'activeRoastingPlanItemId';

export type PlanSourceType = 'coffee' | 'lot' | 'product';
export type PlanStatus = 'active' | 'completed' | 'archived';
export type PlanItemStatus = 'pending' | 'done';

// One batch as the editor hands it over, before it is stored.
export interface PlanItemDraft {
  source_type: PlanSourceType;
  coffee_id: string | null;
  green_bean_lot_id: string | null;
  product_id: string | null;
  bean_name: string;
  label: string;
  planned_input_g: number | null;
}

export interface RoastingPlanItem extends PlanItemDraft {
  id: string;
  plan_id: string;
  user_id: string;
  position: number;
  status: PlanItemStatus;
  roast_log_id: string | null;
  created_at: string;
}

export interface RoastingPlan {
  id: string;
  user_id: string;
  name: string;
  status: PlanStatus;
  created_at: string;
  items: RoastingPlanItem[];
}

export interface PlanContext {
  client: SupabaseClient;
  store?: KeyValueStore;
  log?: (line: string, detail?: unknown) => void;
}

const storeOf = (ctx: { store?: KeyValueStore }) => ctx.store ?? guardedLocalStorage;
const logOf = (ctx: PlanContext) => ctx.log ?? ((line: string, detail?: unknown) => console.error(line, detail));

export const getActivePlanId = (store: KeyValueStore = guardedLocalStorage) => store.getItem(ACTIVE_PLAN_KEY);
export const getActivePlanItemId = (store: KeyValueStore = guardedLocalStorage) => store.getItem(ACTIVE_PLAN_ITEM_KEY);

export function setActivePlanItemId(itemId: string | null, store: KeyValueStore = guardedLocalStorage): void {
  if (itemId) store.setItem(ACTIVE_PLAN_ITEM_KEY, itemId);
  else store.removeItem(ACTIVE_PLAN_ITEM_KEY);
}

export function clearActivePlanPointers(store: KeyValueStore = guardedLocalStorage): void {
  store.removeItem(ACTIVE_PLAN_KEY);
  store.removeItem(ACTIVE_PLAN_ITEM_KEY);
}

function draftRow(item: PlanItemDraft): PlanItemDraft {
  return {
    source_type: item.source_type,
    coffee_id: item.coffee_id,
    green_bean_lot_id: item.green_bean_lot_id,
    product_id: item.product_id,
    bean_name: item.bean_name,
    label: item.label || item.bean_name,
    planned_input_g: item.planned_input_g,
  };
}

function itemRows(planId: string, userId: string, items: PlanItemDraft[], first: number) {
  return items.map((item, i) => ({ ...draftRow(item), plan_id: planId, user_id: userId, position: first + i, status: 'pending' }));
}

function byPosition(plan: RoastingPlan): RoastingPlan {
  return { ...plan, items: [...(plan.items ?? [])].sort((a, b) => a.position - b.position) };
}

function becameActive(ctx: PlanContext, plan: RoastingPlan): RoastingPlan {
  storeOf(ctx).setItem(ACTIVE_PLAN_KEY, plan.id);
  storeOf(ctx).removeItem(ACTIVE_PLAN_ITEM_KEY);
  return byPosition(plan);
}

// The steps one by one, for a cloud without the procedure: archive, insert the plan, insert its items, and delete
// the plan again when its items cannot be stored.
async function createPlanInSteps(ctx: PlanContext, userId: string, name: string, items: PlanItemDraft[]) {
  const { client } = ctx;
  const log = logOf(ctx);
  await client.from('roasting_plans').update({ status: 'archived' }).eq('user_id', userId).eq('status', 'active');
  const { data: plan, error } = await client
    .from('roasting_plans')
    .insert({ user_id: userId, name, status: 'active' })
    .select()
    .single();
  if (error || !plan) {
    log('[roastingPlan] createPlan plan insert 실패', error);
    return null;
  }
  const inserted = await client.from('roasting_plan_items').insert(itemRows(plan.id, userId, items, 0)).select();
  if (inserted.error) {
    log('[roastingPlan] createPlan items insert 실패 — 플랜 롤백', inserted.error);
    await client.from('roasting_plans').delete().eq('id', plan.id);
    return null;
  }
  return { ...plan, items: inserted.data ?? [] } as RoastingPlan;
}

export async function createPlan(
  ctx: PlanContext,
  userId: string,
  name: string,
  items: PlanItemDraft[],
): Promise<RoastingPlan | null> {
  const { data, error } = await ctx.client.rpc('create_roasting_plan', { p_name: name, p_items: items.map(draftRow) });
  if (error && !isMissingProcedure(error)) {
    logOf(ctx)('[roastingPlan] createPlan 실패', error);
    return null;
  }
  const plan = error ? await createPlanInSteps(ctx, userId, name, items) : (data as RoastingPlan | null);
  return plan ? becameActive(ctx, plan) : null;
}

export async function fetchPlanWithItems(ctx: PlanContext, planId: string): Promise<RoastingPlan | null> {
  const { data, error } = await ctx.client
    .from('roasting_plans')
    .select('*, items:roasting_plan_items(*)')
    .eq('id', planId)
    .order('position', { referencedTable: 'items' })
    .maybeSingle();
  if (error || !data) return null;
  return byPosition(data as RoastingPlan);
}

export async function fetchActivePlan(ctx: PlanContext, userId: string): Promise<RoastingPlan | null> {
  const store = storeOf(ctx);
  const stored = getActivePlanId(store);
  if (stored) {
    const plan = await fetchPlanWithItems(ctx, stored);
    if (plan && plan.user_id === userId && plan.status === 'active') return plan;
    clearActivePlanPointers(store);
  }
  const { data, error } = await ctx.client
    .from('roasting_plans')
    .select('id')
    .eq('user_id', userId)
    .eq('status', 'active')
    .order('created_at', { ascending: false })
    .limit(1);
  if (error || !data?.length) return null;
  const plan = await fetchPlanWithItems(ctx, (data[0] as { id: string }).id);
  if (plan) store.setItem(ACTIVE_PLAN_KEY, plan.id);
  return plan;
}

// Only a pending item changes, so a second save of the same batch cannot mark it again.
export async function markItemDone(ctx: PlanContext, itemId: string, logId: string | null): Promise<boolean> {
  const { error } = await ctx.client
    .from('roasting_plan_items')
    .update({ status: 'done', roast_log_id: logId })
    .eq('id', itemId)
    .eq('status', 'pending');
  if (error) {
    logOf(ctx)('[roastingPlan] markItemDone 실패', error);
    return false;
  }
  return true;
}

export async function completePlanIfDone(ctx: PlanContext, planId: string): Promise<boolean> {
  const { count, error } = await ctx.client
    .from('roasting_plan_items')
    .select('id', { count: 'exact', head: true })
    .eq('plan_id', planId)
    .eq('status', 'pending');
  if (error || count === null || count > 0) return false;
  const done = await ctx.client.from('roasting_plans').update({ status: 'completed' }).eq('id', planId);
  if (done.error) return false;
  clearActivePlanPointers(storeOf(ctx));
  return true;
}

async function replaceInSteps(ctx: PlanContext, planId: string, userId: string, items: PlanItemDraft[], keptItemId: string | null) {
  const { client } = ctx;
  let removal = client.from('roasting_plan_items').delete().eq('plan_id', planId).eq('status', 'pending');
  if (keptItemId) removal = removal.neq('id', keptItemId);
  const removed = await removal;
  if (removed.error) return removed.error;
  const last = await client
    .from('roasting_plan_items')
    .select('position')
    .eq('plan_id', planId)
    .order('position', { ascending: false })
    .limit(1);
  if (last.error) return last.error;
  const first = last.data?.length ? (last.data[0] as { position: number }).position + 1 : 0;
  if (!items.length) return null;
  const inserted = await client.from('roasting_plan_items').insert(itemRows(planId, userId, items, first));
  return inserted.error;
}

export async function replacePendingItems(
  ctx: PlanContext,
  planId: string,
  userId: string,
  items: PlanItemDraft[],
  keptItemId: string | null,
): Promise<boolean> {
  let { error } = await ctx.client.rpc('replace_pending_plan_items', {
    p_plan_id: planId,
    p_items: items.map(draftRow),
    p_keep_item_id: keptItemId,
  });
  if (error && isMissingProcedure(error)) error = await replaceInSteps(ctx, planId, userId, items, keptItemId);
  if (error) {
    logOf(ctx)('[roastingPlan] replacePendingItems 실패', error);
    return false;
  }
  return true;
}

export function getNextPendingItem(plan: RoastingPlan | null): RoastingPlanItem | null {
  if (!plan) return null;
  return byPosition(plan).items.find((item) => item.status === 'pending') ?? null;
}
