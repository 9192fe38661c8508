// Putting a roasting plan's batch into the batch form, and which batch the live screen takes on opening.
// The lot a batch names may be missing from the form's list (used up, another status); the caller reads it from
// the cloud and passes it as `lotOutsideList`.
import type { WeightUnit } from '../../frame/weight';
import { applyPlannedWeight, chooseCoffee, switchToList, switchToTypedBean, type BatchForm } from '../batch-details/batch-form';
import type { CoffeeEntry, LotEntry } from '../batch-details/batch-lists';
import { chargeText } from '../batch-details/charge-fill';
import type { RoastingPlan, RoastingPlanItem } from '../plans/roasting-plans';

export interface PlanItemLists {
  coffees: readonly CoffeeEntry[];
  lots: readonly LotEntry[];
  lotOutsideList?: Pick<LotEntry, 'id' | 'bean_id' | 'bean_name'> | null;
}

// The lot the item needs read from the cloud, or null when the list has it or the item names none.
export function lotToRead(item: RoastingPlanItem, lots: readonly LotEntry[]): string | null {
  if (item.source_type !== 'lot' || !item.green_bean_lot_id) return null;
  return lots.some((lot) => lot.id === item.green_bean_lot_id) ? null : item.green_bean_lot_id;
}

export function applyPlanItem(form: BatchForm, item: RoastingPlanItem, lists: PlanItemLists, unit: WeightUnit): BatchForm {
  let next: BatchForm;
  if (item.source_type === 'lot' && item.green_bean_lot_id) {
    const lotId = item.green_bean_lot_id;
    const lot = lists.lots.find((l) => l.id === lotId) ?? (lists.lotOutsideList?.id === lotId ? lists.lotOutsideList : null);
    // The item's lot replaces whatever the form held, bean name included.
    next = {
      ...switchToList(form),
      selectedLotId: lotId,
      selectedBeanId: lot?.bean_id ?? null,
      beanName: lot?.bean_name || item.bean_name,
      lotAutoPicked: false,
    };
  } else {
    const coffee = item.coffee_id ? lists.coffees.find((c) => c.id === item.coffee_id) ?? null : null;
    if (item.coffee_id) {
      next = chooseCoffee(switchToList(form), coffee ?? ({ id: item.coffee_id, name: item.bean_name } as CoffeeEntry), lists.lots);
    } else {
      next = switchToTypedBean({ ...form, selectedCoffeeId: null, selectedLotId: null, selectedBeanId: null });
    }
    next = { ...next, beanName: coffee?.name || item.bean_name };
  }
  if (item.planned_input_g !== null && Number.isFinite(item.planned_input_g)) {
    next = applyPlannedWeight(next, chargeText(item.planned_input_g, unit));
  }
  return next;
}

// A stored current item only fills a form the user has not started; an item chosen now always does.
export function shouldApplyItem(source: 'stored' | 'chosen', form: Pick<BatchForm, 'beanName' | 'inputAmount'>): boolean {
  return source === 'chosen' || (form.beanName.trim() === '' && form.inputAmount.trim() === '');
}

// The stored item when it is still pending, else the first pending one.
export function currentItemOnOpening(
  plan: RoastingPlan,
  storedItemId: string | null,
): { item: RoastingPlanItem; source: 'stored' | 'chosen' } | null {
  const stored = plan.items.find((item) => item.id === storedItemId && item.status === 'pending');
  if (stored) return { item: stored, source: 'stored' };
  const first = plan.items.find((item) => item.status === 'pending');
  return first ? { item: first, source: 'chosen' } : null;
}

export function planProgress(plan: RoastingPlan): { done: number; total: number } {
  return { done: plan.items.filter((item) => item.status === 'done').length, total: plan.items.length };
}
