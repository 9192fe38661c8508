import { describe, expect, it } from 'vitest';
import { formatWeight, formatWeightKg, gramsTo, unitToGrams, WEIGHT_UNITS, type WeightUnit } from './weight';
import { createWeightUnitStore, WEIGHT_UNIT_KEY } from './weight-unit-store';
import type { KeyValueStore } from './storage';

describe('formatWeight', () => {
  it.each<[number | string | null | undefined, WeightUnit, Parameters<typeof formatWeight>[2], string]>([
    [1500, 'g', {}, '1,500g'],
    [1500, 'kg', {}, '1.5kg'],
    [1500, 'oz', {}, '52.9oz'],
    [1000, 'kg', {}, '1kg'],
    [0, 'g', {}, '0g'],
    [28.349523125, 'oz', {}, '1oz'],
    [1234.5, 'g', {}, '1,235g'],
    [1234.5, 'g', { decimals: 1 }, '1,234.5g'],
    [1234567, 'g', {}, '1,234,567g'],
    [1234, 'kg', {}, '1.23kg'],
    [1005, 'kg', { decimals: 3 }, '1.005kg'],
    ['250', 'kg', {}, '0.25kg'],
    [' 250 ', 'g', {}, '250g'],
    ['', 'g', {}, '-'],
    ['', 'g', { empty: '—' }, '—'],
    ['abc', 'kg', {}, '-'],
    [null, 'g', {}, '-'],
    [undefined, 'oz', { empty: 'n/a' }, 'n/a'],
    [Number.NaN, 'g', {}, '-'],
    [1500, 'g', { suffix: false }, '1,500'],
    [-0.2, 'g', {}, '0g'],
    [-2500, 'kg', {}, '-2.5kg'],
  ])('%j in %s with %j → %s', (value, unit, options, expected) => {
    expect(formatWeight(value, unit, options)).toBe(expected);
  });
});

describe('formatWeightKg', () => {
  it.each<[number | string | null, WeightUnit, Parameters<typeof formatWeightKg>[2], string]>([
    [1.5, 'g', {}, '1,500g'],
    [1.5, 'g', { suffix: false }, '1,500'],
    [1.5, 'kg', {}, '1.5kg'],
    [2.25, 'oz', {}, '79.4oz'],
    ['0.25', 'g', {}, '250g'],
    [null, 'kg', {}, '-'],
    ['x', 'kg', { empty: '—' }, '—'],
  ])('%j kg in %s with %j → %s', (value, unit, options, expected) => {
    expect(formatWeightKg(value, unit, options)).toBe(expected);
  });
});

describe('conversions', () => {
  it.each<[WeightUnit, number, number]>([
    ['g', 1500, 1500],
    ['kg', 1500, 1.5],
    ['oz', 28.349523125 * 3, 3],
  ])('%s: %d g ↔ %d', (unit, grams, value) => {
    expect(gramsTo(grams, unit)).toBeCloseTo(value, 10);
    expect(unitToGrams(value, unit)).toBeCloseTo(grams, 10);
  });

  it('round-trips every unit', () => {
    for (const unit of WEIGHT_UNITS) expect(unitToGrams(gramsTo(987.65, unit), unit)).toBeCloseTo(987.65, 9);
  });
});

function memoryStore(initial: Record<string, string> = {}): KeyValueStore & { items: Map<string, string> } {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, value),
    removeItem: (key) => void items.delete(key),
  };
}

describe('current-unit store', () => {
  it.each([
    [{}, 'g'],
    [{ [WEIGHT_UNIT_KEY]: 'oz' }, 'oz'],
    [{ [WEIGHT_UNIT_KEY]: 'lb' }, 'g'],
    [{ [WEIGHT_UNIT_KEY]: 'KG' }, 'g'],
  ])('starts from storage %j as %s', (initial, unit) => {
    expect(createWeightUnitStore(memoryStore(initial)).getSnapshot().unit).toBe(unit);
  });

  it('applies setUnit at once, stores it and tells subscribers', () => {
    const storage = memoryStore();
    const store = createWeightUnitStore(storage);
    let calls = 0;
    store.subscribe(() => calls++);
    store.getSnapshot().setUnit('kg');
    expect(store.getSnapshot().unit).toBe('kg');
    expect(store.getSnapshot().fmt(1500)).toBe('1.5kg');
    expect(store.getSnapshot().fmtKg(2)).toBe('2kg');
    expect(storage.items.get(WEIGHT_UNIT_KEY)).toBe('kg');
    expect(calls).toBe(1);
  });

  it('adopts a valid unit stored by another window and ignores anything else', () => {
    const store = createWeightUnitStore(memoryStore({ [WEIGHT_UNIT_KEY]: 'kg' }));
    store.onStorageChange(WEIGHT_UNIT_KEY, 'lb');
    expect(store.getSnapshot().unit).toBe('kg');
    store.onStorageChange('darkMode', 'oz');
    expect(store.getSnapshot().unit).toBe('kg');
    store.onStorageChange(WEIGHT_UNIT_KEY, 'oz');
    expect(store.getSnapshot().unit).toBe('oz');
  });
});
