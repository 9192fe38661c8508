import { describe, expect, it } from 'vitest';
import { greenCost, roastedCostPerKg } from './green-cost';

describe('green cost', () => {
  it.each([
    ['the lot price first', 1000, { lotUnitPrice: 12_345, coffeePrice: 9000 }, 12_345],
    ['the coffee price when the lot has none', 1500, { lotUnitPrice: 0, coffeePrice: 9000 }, 13_500],
    ['rounded to a whole won', 333, { coffeePrice: 10_000 }, 3330],
    ['unknown without a positive price', 1000, { lotUnitPrice: -1, coffeePrice: null }, null],
    ['unknown without a charge', null, { coffeePrice: 9000 }, null],
  ])('%s', (_case, grams, pricing, expected) => {
    expect(greenCost(grams, pricing)).toBe(expected);
  });

  it.each([
    [9000, 1000, 850, 10_588],
    [9000, 1000, 1000, 9000],
    [9000, 1000, 1001, null],
    [9000, 1000, 0, null],
    [null, 1000, 850, null],
  ])('roasted cost per kg of %s for %s g → %s g is %s', (cost, input, output, expected) => {
    expect(roastedCostPerKg(cost, input, output)).toBe(expected);
  });
});
