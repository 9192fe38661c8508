// Following the day's roasting plan on the live screen: the current batch put into the batch form on opening and
// after each save, each save marking its batch done, and the end of the plan.
import { useCallback, useEffect, useRef, useState, type Dispatch, type SetStateAction } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { useT } from '../../frame/i18n';
import { useToast } from '../../frame/toasts';
import type { WeightUnit } from '../../frame/weight';
import type { BatchForm, BatchLists } from '../../roasting/batch-details';
import { applyPlanItem, currentItemOnOpening, lotToRead, shouldApplyItem, type PlanItemLists } from '../../roasting/plan-follow/plan-item';
import {
  clearActivePlanPointers,
  completePlanIfDone,
  fetchActivePlan,
  fetchPlanWithItems,
  getActivePlanId,
  getActivePlanItemId,
  getNextPendingItem,
  markItemDone,
  setActivePlanItemId,
  type RoastingPlan,
  type RoastingPlanItem,
} from '../../roasting/plans/roasting-plans';

async function readLot(client: SupabaseClient, id: string): Promise<PlanItemLists['lotOutsideList']> {
  const { data, error } = await client.from('green_bean_lots').select('id, bean_id, bean_name').eq('id', id).maybeSingle();
  if (error) console.warn('[live] plan lot read failed:', error);
  return (data as PlanItemLists['lotOutsideList']) ?? null;
}

export function useLivePlan(deps: {
  client: SupabaseClient;
  userId: string;
  form: BatchForm;
  setForm: Dispatch<SetStateAction<BatchForm>>;
  lists: BatchLists;
  unit: WeightUnit;
}) {
  const { client, userId, form, setForm, lists, unit } = deps;
  const t = useT();
  const toast = useToast();
  const [plan, setPlan] = useState<RoastingPlan | null>(null);
  const [currentId, setCurrentId] = useState<string | null>(null);
  const [finished, setFinished] = useState(false);
  const latest = useRef({ form, lists, unit });
  latest.current = { form, lists, unit };

  const apply = useCallback(
    async (item: RoastingPlanItem) => {
      const { lists: now, unit: shownUnit } = latest.current;
      const missing = lotToRead(item, now.lots);
      const lotOutsideList = missing ? await readLot(client, missing) : null;
      setForm((f) => applyPlanItem(f, item, { coffees: now.coffees, lots: now.lots, lotOutsideList }, shownUnit));
    },
    [client, setForm],
  );

  const makeCurrent = useCallback((item: RoastingPlanItem | null) => {
    setActivePlanItemId(item?.id ?? null);
    setCurrentId(item?.id ?? null);
  }, []);

  // Once the batch lists are in, so a listed lot is not read again.
  const opened = useRef(false);
  useEffect(() => {
    if (opened.current || !lists.loaded || !getActivePlanId()) return;
    opened.current = true;
    void (async () => {
      const active = await fetchActivePlan({ client }, userId);
      if (!active) {
        clearActivePlanPointers();
        return;
      }
      setPlan(active);
      const current = currentItemOnOpening(active, getActivePlanItemId());
      if (!current) return makeCurrent(null);
      makeCurrent(current.item);
      if (shouldApplyItem(current.source, latest.current.form)) await apply(current.item);
    })();
  }, [client, userId, lists.loaded, apply, makeCurrent]);

  // After a save: online with the new log's id, offline without one.
  const afterSave = useCallback(
    async (logId: string | null) => {
      if (!plan || !currentId) return;
      if (!(await markItemDone({ client }, currentId, logId))) {
        toast.showError(t('roastingLog.plan.markFailed'));
        return;
      }
      const reread = await fetchPlanWithItems({ client }, plan.id);
      if (!reread) return;
      setPlan(reread);
      const next = getNextPendingItem(reread);
      if (next) {
        makeCurrent(next);
        await apply(next);
        return;
      }
      await completePlanIfDone({ client }, reread.id);
      clearActivePlanPointers();
      makeCurrent(null);
      setFinished(true);
    },
    [client, plan, currentId, apply, makeCurrent, t, toast],
  );

  const reload = useCallback(async () => {
    if (!plan) return;
    const reread = await fetchPlanWithItems({ client }, plan.id);
    if (reread) setPlan(reread);
  }, [client, plan]);

  const current = plan?.items.find((item) => item.id === currentId) ?? null;
  return {
    plan: finished ? null : plan,
    current,
    finished,
    afterSave,
    reload,
    closeFinished: () => {
      setFinished(false);
      setPlan(null);
    },
  };
}
