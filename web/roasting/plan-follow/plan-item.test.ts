import { describe, expect, it } from 'vitest';

import type { WeightUnit } from '../../frame/weight';
import { EMPTY_BATCH_FORM, type BatchForm } from '../batch-details/batch-form';
import { coffeeEntry, lotEntry } from '../batch-details/testing/entries';
import type { RoastingPlan, RoastingPlanItem } from '../plans/roasting-plans';
import { applyPlanItem, currentItemOnOpening, lotToRead, planProgress, shouldApplyItem } from './plan-item';

function item(patch: Partial<RoastingPlanItem> & { id: string }): RoastingPlanItem {
  return {
    plan_id: 'p', user_id: 'u', position: 0, status: 'pending', roast_log_id: null, created_at: '', source_type: 'coffee',
    coffee_id: null, green_bean_lot_id: null, product_id: null, bean_name: 'Plan bean', label: '', planned_input_g: null, ...patch,
  };
}

const coffees = [coffeeEntry({ id: 'c1', name: 'Kenya AA' })];
const lots = [lotEntry({ id: 'l1', bean_name: 'Guji lot', bean_id: 'b1', coffee_id: 'c9' })];
const typedBefore: BatchForm = { ...EMPTY_BATCH_FORM, useCustomBean: true, beanName: 'typed', selectedCoffeeId: 'c1' };

describe('applying a plan item to the batch form', () => {
  it.each<[string, RoastingPlanItem, Parameters<typeof applyPlanItem>[2], Partial<BatchForm>]>([
    [
      'a listed lot: list mode, the lot, its bean name and bean id, no coffee',
      item({ id: 'i', source_type: 'lot', green_bean_lot_id: 'l1', bean_name: 'old name' }),
      { coffees, lots },
      { useCustomBean: false, selectedLotId: 'l1', selectedCoffeeId: null, beanName: 'Guji lot', selectedBeanId: 'b1' },
    ],
    [
      'a lot not in the list, read from the cloud',
      item({ id: 'i', source_type: 'lot', green_bean_lot_id: 'l7', bean_name: 'old name' }),
      { coffees, lots, lotOutsideList: { id: 'l7', bean_id: 'b7', bean_name: 'Used-up lot' } },
      { useCustomBean: false, selectedLotId: 'l7', beanName: 'Used-up lot', selectedBeanId: 'b7' },
    ],
    [
      'a lot that could not be read keeps the item bean name',
      item({ id: 'i', source_type: 'lot', green_bean_lot_id: 'l7', bean_name: 'Plan bean' }),
      { coffees, lots },
      { selectedLotId: 'l7', beanName: 'Plan bean', selectedBeanId: null },
    ],
    [
      'a coffee item chooses the coffee in list mode',
      item({ id: 'i', source_type: 'coffee', coffee_id: 'c1', bean_name: 'stale' }),
      { coffees, lots },
      { useCustomBean: false, selectedCoffeeId: 'c1', beanName: 'Kenya AA' },
    ],
    [
      'an item without coffee or lot types its bean name',
      item({ id: 'i', source_type: 'product', bean_name: 'House blend' }),
      { coffees, lots },
      { useCustomBean: true, selectedCoffeeId: null, selectedLotId: null, beanName: 'House blend' },
    ],
  ])('%s', (_name, planItem, lists, expected) => {
    expect(applyPlanItem(typedBefore, planItem, lists, 'g')).toMatchObject(expected);
  });

  it.each<[WeightUnit, string]>([
    ['g', '1500'],
    ['kg', '1.5'],
    ['oz', '52.91'],
  ])('1500 g planned fills the charge as %s: %s, set by the user', (unit, text) => {
    const form = applyPlanItem(EMPTY_BATCH_FORM, item({ id: 'i', planned_input_g: 1500 }), { coffees, lots }, unit);
    expect(form).toMatchObject({ inputAmount: text, inputUserSet: true, autoFillSource: null });
  });

  it('no planned weight leaves the charge as it was', () => {
    const before = { ...EMPTY_BATCH_FORM, inputAmount: '900' };
    expect(applyPlanItem(before, item({ id: 'i' }), { coffees, lots }, 'g').inputAmount).toBe('900');
  });

  it.each<[string, RoastingPlanItem, string | null]>([
    ['a listed lot', item({ id: 'i', source_type: 'lot', green_bean_lot_id: 'l1' }), null],
    ['a lot not listed', item({ id: 'i', source_type: 'lot', green_bean_lot_id: 'l7' }), 'l7'],
    ['a coffee item', item({ id: 'i', coffee_id: 'c1' }), null],
  ])('%s needs the lot read: %s', (_name, planItem, expected) => {
    expect(lotToRead(planItem, lots)).toBe(expected);
  });
});

describe('the current plan item', () => {
  const plan = (statuses: RoastingPlanItem['status'][]): RoastingPlan => ({
    id: 'p', user_id: 'u', name: 'plan', status: 'active', created_at: '',
    items: statuses.map((status, i) => item({ id: `i${i + 1}`, position: i, status })),
  });

  it.each<[string, RoastingPlanItem['status'][], string | null, { id: string; source: string } | null]>([
    ['the stored item while pending', ['done', 'pending', 'pending'], 'i3', { id: 'i3', source: 'stored' }],
    ['the first pending when the stored one is done', ['done', 'pending', 'pending'], 'i1', { id: 'i2', source: 'chosen' }],
    ['the first pending when none is stored', ['pending', 'pending'], null, { id: 'i1', source: 'chosen' }],
    ['none when all are done', ['done', 'done'], 'i2', null],
  ])('%s', (_name, statuses, stored, expected) => {
    const current = currentItemOnOpening(plan(statuses), stored);
    expect(current && { id: current.item.id, source: current.source }).toEqual(expected);
  });

  it.each<['stored' | 'chosen', string, string, boolean]>([
    ['stored', '', '', true],
    ['stored', '  ', '', true],
    ['stored', 'Kenya', '', false],
    ['stored', '', '1000', false],
    ['chosen', 'Kenya', '1000', true],
  ])('a %s item with bean "%s" and charge "%s" is applied: %s', (source, beanName, inputAmount, expected) => {
    expect(shouldApplyItem(source, { beanName, inputAmount })).toBe(expected);
  });

  it('progress counts done of all', () => {
    expect(planProgress(plan(['done', 'pending', 'done']))).toEqual({ done: 2, total: 3 });
  });
});
