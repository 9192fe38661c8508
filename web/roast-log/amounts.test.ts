import { describe, expect, it } from 'vitest';
import { outputExceedsInput, readAmount } from './amounts';

describe('readAmount', () => {
  it.each([
    ['', 'g', { ok: true, grams: null }],
    ['   ', 'kg', { ok: true, grams: null }],
    ['1000', 'g', { ok: true, grams: 1000 }],
    [' 1.2345 ', 'kg', { ok: true, grams: 1234.5 }],
    ['10', 'oz', { ok: true, grams: 283.5 }],
    ['0', 'g', { ok: true, grams: 0 }],
    // Thousands separators as people type them; anything else is refused, never read as another number.
    ['1,500', 'g', { ok: true, grams: 1500 }],
    [' 2,000.5 ', 'g', { ok: true, grams: 2000.5 }],
    ['1,50', 'g', { ok: false, key: 'toast.amountInvalidNumber', field: 'input' }],
    ['1.2.3', 'g', { ok: false, key: 'toast.amountInvalidNumber', field: 'input' }],
    ['-', 'g', { ok: false, key: 'toast.amountInvalidNumber', field: 'input' }],
    ['12kg', 'g', { ok: false, key: 'toast.amountInvalidNumber', field: 'input' }],
    ['abc', 'g', { ok: false, key: 'toast.amountInvalidNumber', field: 'input' }],
    ['Infinity', 'g', { ok: false, key: 'toast.amountInvalidNumber', field: 'input' }],
    ['-1', 'g', { ok: false, key: 'toast.amountNegative', field: 'input' }],
    ['99999999.99', 'g', { ok: true, grams: 99999999.99 }],
    ['100000000', 'g', { ok: false, key: 'toast.amountTooLarge', field: 'input' }],
    // The limit is in grams whatever the unit shown.
    ['100000', 'kg', { ok: false, key: 'toast.amountTooLarge', field: 'input' }],
  ] as const)('%j in %s', (typed, unit, expected) => {
    expect(readAmount(typed, unit, 'input')).toEqual(expected);
  });
});

describe('outputExceedsInput', () => {
  it.each([
    [1000, 1001, true],
    [1000, 1000, false],
    [1000, 850, false],
    [0, 850, false],
    [null, 850, false],
    [1000, null, false],
  ])('charge %s, drop %s → %s', (input, output, expected) => {
    expect(outputExceedsInput(input, output)).toBe(expected);
  });
});
