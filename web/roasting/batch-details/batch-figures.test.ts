import { describe, expect, it } from 'vitest';
import type { WeightUnit } from '../../frame/weight';
import { costBox, inputAmountMissing, productHistory, weightLossText } from './batch-figures';
import { coffeeIdFromQuery } from './batch-lists';
import { coffeeEntry, lotEntry } from './testing/entries';

describe('weight loss', () => {
  it.each([
    ['1000', '850', '-15.0%'],
    ['100', '110', '+10.0%'],
    ['3', '3', '0.0%'],
    ['1000', '999.9999', '0.0%'],
    ['0', '10', '-'],
    ['', '10', '-'],
    ['abc', '10', '-'],
    ['1000', '', null],
  ])('charge %s, drop %s → %s', (input, output, text) => {
    expect(weightLossText(input, output)).toBe(text);
  });

  it('hints at the charge only when the drop alone is given', () => {
    expect([inputAmountMissing('', '850'), inputAmountMissing('1000', '850'), inputAmountMissing('', '')]).toEqual([true, false, false]);
  });
});

describe('product history', () => {
  it('averages each figure over the roasts that have it', () => {
    const history = productHistory([
      { first_crack_time: 480, input_temp: 200, elapsed_time: 600 },
      { first_crack_time: null, input_temp: 211, elapsed_time: 660 },
      { first_crack_time: 500, input_temp: null, elapsed_time: null },
    ]);
    expect(history).toEqual({ count: 3, firstCrackTime: 490, inputTemp: 205.5, elapsedTime: 630 });
    expect(productHistory([{ first_crack_time: null, input_temp: null, elapsed_time: null }])).toEqual({
      count: 1, firstCrackTime: null, inputTemp: null, elapsedTime: null,
    });
    expect(productHistory([])).toBeNull();
  });
});

describe('cost box', () => {
  const priced = coffeeEntry({ id: 'c1', price: 12000 });
  const unpriced = coffeeEntry({ id: 'c2' });
  const cases: { name: string; args: Parameters<typeof costBox>; box: ReturnType<typeof costBox> }[] = [
    { name: 'nothing chosen', args: [undefined, undefined, '1000', '850', 'g'], box: { kind: 'hidden' } },
    { name: 'no positive charge', args: [priced, undefined, '0', '850', 'g'], box: { kind: 'hidden' } },
    { name: 'no price anywhere', args: [unpriced, lotEntry({ id: 'l', unit_price: 0 }), '1000', '', 'g'], box: { kind: 'needsPrice' } },
    { name: 'coffee price, with drop', args: [priced, undefined, '1000', '850', 'g'], box: { kind: 'cost', pricePerKg: 12000, green: 12000, roastedPerKg: 14118 } },
    { name: 'the lot price wins', args: [priced, lotEntry({ id: 'l', unit_price: 9000 }), '1.5', '', 'kg'], box: { kind: 'cost', pricePerKg: 9000, green: 13500, roastedPerKg: null } },
    { name: 'a drop above the charge has no roasted cost', args: [priced, undefined, '1000', '1100', 'g'], box: { kind: 'cost', pricePerKg: 12000, green: 12000, roastedPerKg: null } },
  ];
  it.each(cases)('$name', ({ args, box }) => {
    expect(costBox(...args)).toEqual(box);
  });

  it('reads ounces as ounces', () => {
    const unit: WeightUnit = 'oz';
    expect(costBox(priced, undefined, '10', '', unit)).toMatchObject({ green: Math.round(0.28349523125 * 12000) });
  });
});

describe('coffeeId query parameter', () => {
  it.each([
    ['?coffeeId=abc', 'abc'],
    ['?tab=x&coffeeId=%20abc%20', 'abc'],
    ['?coffeeId=', null],
    ['', null],
  ])('%s → %s', (search, id) => {
    expect(coffeeIdFromQuery(search)).toBe(id);
  });
});
