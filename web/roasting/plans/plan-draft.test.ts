import { describe, expect, it } from 'vitest';

import {
  confirmedItems,
  type DraftRow,
  itemsFromLot,
  itemsFromProduct,
  moveRow,
  type PlanCoffee,
  type PlanProduct,
  planName,
  searchLots,
  searchProducts,
  stockShortfalls,
} from './plan-draft';

const COFFEES: PlanCoffee[] = [
  { id: 'c-eth', name: 'Ethiopia Guji', green_stock: 5 },
  { id: 'c-bra', name: ' Brazil Cerrado ', green_stock: 20 },
  { id: 'c-col', name: 'Colombia', green_stock: 1.5 },
];

const product = (values: Partial<PlanProduct>): PlanProduct => ({
  id: 'p1', name: 'House Blend', product_code: 'PRD0001', bean_id: null, bean_name: null, bean_blend: null, roast_level: null,
  ...values,
});

describe('batches a source adds', () => {
  it.each([
    ['a blend of three components and a blank one',
      product({ bean_blend: [
        { bean_name: 'Ethiopia Guji', percentage: 40 }, { bean_name: ' Brazil Cerrado', percentage: 40 },
        { bean_name: '  ', percentage: 10 }, { bean_name: 'Kenya AA', percentage: 10 }] }),
      [['House Blend · Ethiopia Guji', 'Ethiopia Guji', 'c-eth'], ['House Blend · Brazil Cerrado', 'Brazil Cerrado', 'c-bra'],
        ['House Blend · Kenya AA', 'Kenya AA', null]]],
    ['a product without components, by its bean', product({ name: 'Single', bean_name: 'Colombia', bean_blend: [] }),
      [['Single', 'Colombia', 'c-col']]],
    ['a product without components or bean, by its name', product({ name: 'Colombia', bean_blend: null }),
      [['Colombia', 'Colombia', 'c-col']]],
  ])('%s', (_, source, expected) => {
    const items = itemsFromProduct(source, COFFEES);
    expect(items.map((i) => [i.label, i.bean_name, i.coffee_id])).toEqual(expected);
    expect(items.every((i) => i.source_type === 'product' && i.product_id === 'p1' && i.planned_input_g === null)).toBe(true);
  });

  it.each([
    ['LOT241201-001', 'Kenya AA · LOT241201-001'],
    [null, 'Kenya AA'],
  ])('a lot numbered %j is labelled %s', (lotNumber, label) => {
    const [item] = itemsFromLot({ id: 'l1', bean_id: null, bean_name: 'Kenya AA', origin: 'Kenya', lot_number: lotNumber, current_quantity_kg: 3 });
    expect([item.source_type, item.green_bean_lot_id, item.bean_name, item.label]).toEqual(['lot', 'l1', 'Kenya AA', label]);
  });
});

describe('search', () => {
  const lots = [
    { id: 'l1', bean_id: null, bean_name: 'Kenya AA', origin: 'Nyeri', lot_number: 'L1', current_quantity_kg: 1 },
    { id: 'l2', bean_id: null, bean_name: 'Guji', origin: 'Ethiopia', lot_number: 'L2', current_quantity_kg: 1 },
  ];
  const products = [product({ id: 'p1' }), product({ id: 'p2', name: 'Decaf', bean_name: 'Colombia', product_code: 'LINE0002' })];

  it.each([
    ['lots by origin, ignoring case', () => searchLots(lots, 'ETHIO').map((l) => l.id), ['l2']],
    ['lots by bean name', () => searchLots(lots, ' kenya ').map((l) => l.id), ['l1']],
    ['products by code', () => searchProducts(products, 'line').map((p) => p.id), ['p2']],
    ['products by bean name', () => searchProducts(products, 'colom').map((p) => p.id), ['p2']],
    ['everything for an empty search', () => searchProducts(products, '  ').map((p) => p.id), ['p1', 'p2']],
  ])('finds %s', (_, found, ids) => {
    expect(found()).toEqual(ids);
  });
});

const row = (key: string, coffeeId: string | null, grams: string): DraftRow => ({
  key,
  grams,
  item: { source_type: 'coffee', coffee_id: coffeeId, green_bean_lot_id: null, product_id: null, bean_name: key, label: key, planned_input_g: null },
});

describe('stock warning', () => {
  it.each([
    ['6000 g of a coffee holding 5 kg', [row('a', 'c-eth', '6000')], ['Ethiopia Guji']],
    ['two batches summed over 5 kg', [row('a', 'c-eth', '3000'), row('b', 'c-eth', '2500')], ['Ethiopia Guji']],
    ['exactly the stock', [row('a', 'c-eth', '5000')], []],
    ['rows without a weight or a coffee', [row('a', 'c-eth', ''), row('b', 'c-eth', 'abc'), row('c', null, '99999')], []],
    ['a negative weight does not offset another', [row('a', 'c-col', '2000'), row('b', 'c-col', '-1000')], ['Colombia']],
  ])('%s', (_, rows, names) => {
    expect(stockShortfalls(rows, COFFEES).map((s) => s.coffee.name)).toEqual(names);
  });
});

describe('confirming the list', () => {
  it('keeps positive grams and stores the rest without a weight, in the dragged order', () => {
    const rows = moveRow([row('a', null, '250'), row('b', null, '0'), row('c', null, ' 1200.5 '), row('d', null, '-3')], 2, 0);
    expect(confirmedItems(rows).map((i) => [i.label, i.planned_input_g])).toEqual([
      ['c', 1200.5], ['a', 250], ['b', null], ['d', null]]);
  });

  it.each([
    ['ko', /^로스팅 플랜 · 26\. 12\. 16\.$/],
    ['en', /^Roasting plan · 12\/16\/26$/],
  ] as const)('names the plan after the day in %s', (locale, name) => {
    const title = locale === 'ko' ? '로스팅 플랜' : 'Roasting plan';
    expect(planName(title, new Date(2026, 11, 16, 9), locale)).toMatch(name);
  });
});
