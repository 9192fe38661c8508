// The automatic lot choice: which lot a roast of the chosen coffee draws from when the user has not picked one.
// Oldest stock goes first, so the pick follows arrival (or purchase) dates.
import type { BatchForm } from './batch-form';
import type { CoffeeEntry, LotEntry } from './batch-lists';

const NO_DATE = '9999-12-31';

export const fifoKey = (lot: LotEntry): string => lot.arrival_date || lot.purchase_date || NO_DATE;

// Stable, so lots of the same date keep the order they were listed in.
export function fifoOrder(lots: readonly LotEntry[]): LotEntry[] {
  return [...lots].sort((a, b) => {
    const [ka, kb] = [fifoKey(a), fifoKey(b)];
    return ka < kb ? -1 : ka > kb ? 1 : 0;
  });
}

export const usableLot = (lot: LotEntry): boolean =>
  Number(lot.current_quantity_kg) > 0 && (!lot.status || lot.status === 'active');

export function normalizeBeanName(name: string | null | undefined): string {
  return (name ?? '').normalize('NFC').toLowerCase().replace(/\s+/gu, ' ').trim();
}

export function pickLotFor(coffee: CoffeeEntry, lots: readonly LotEntry[]): LotEntry | null {
  const usable = lots.filter(usableLot);
  const own = coffee.green_bean_lot_id ? usable.find((lot) => lot.id === coffee.green_bean_lot_id) : undefined;
  if (own) return own;
  const linked = fifoOrder(usable.filter((lot) => lot.coffee_id === coffee.id));
  if (linked.length > 0) return linked[0];
  const name = normalizeBeanName(coffee.name);
  if (name === '') return null;
  const sameName = usable.filter(
    (lot) => (!lot.coffee_id || lot.coffee_id === coffee.id) && normalizeBeanName(lot.bean_name) === name,
  );
  return fifoOrder(sameName)[0] ?? null;
}

function withoutAutoPick(form: BatchForm, lots: readonly LotEntry[]): BatchForm {
  if (!form.lotAutoPicked) return form;
  const lot = lots.find((l) => l.id === form.selectedLotId);
  const beanFromLot = lot !== undefined && lot.bean_id === form.selectedBeanId;
  return { ...form, selectedLotId: null, selectedBeanId: beanFromLot ? null : form.selectedBeanId, lotAutoPicked: false };
}

// Runs whenever the coffee, the lists or the bean mode change; answers the same form when nothing changes.
export function autoPickLot(form: BatchForm, coffees: readonly CoffeeEntry[], lots: readonly LotEntry[]): BatchForm {
  const coffee = form.useCustomBean ? undefined : coffees.find((c) => c.id === form.selectedCoffeeId);
  if (!coffee) return withoutAutoPick(form, lots);
  if (form.selectedLotId && !form.lotAutoPicked) return form;
  if (form.lotClearedForCoffeeId === coffee.id) return withoutAutoPick(form, lots);
  const pick = pickLotFor(coffee, lots);
  if (!pick) return withoutAutoPick(form, lots);
  if (form.lotAutoPicked && form.selectedLotId === pick.id && form.selectedBeanId === (pick.bean_id ?? null)) return form;
  return { ...form, selectedLotId: pick.id, selectedBeanId: pick.bean_id ?? null, lotAutoPicked: true };
}
