import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { gramsToKg, round2 } from './quantities';

// "grams kg" pairs computed by PostgreSQL (fixtures/make-kg-rounding.sh): round(grams / 1000, 2) on numeric.
const stored = readFileSync(new URL('./fixtures/kg-rounding.txt', import.meta.url), 'utf8')
  .trim()
  .split('\n')
  .map((line) => line.split(' ').map(Number) as [number, number]);

describe('kilograms rounded as the database rounds them', () => {
  it('agrees with PostgreSQL for every gram from 0 to 20 kg', () => {
    expect(stored).toHaveLength(20_001);
    const disagreements = stored.filter(([grams, kg]) => gramsToKg(grams) !== kg || round2(grams / 1000) !== kg);
    expect(disagreements.slice(0, 5)).toEqual([]);
  });

  it.each([
    [2.135, 2.14],
    [1.005, 1.01],
    [12.346, 12.35],
    [-2.135, -2.14],
    [-0.004, 0],
    [0.1 + 0.2, 0.3],
    [1e-7, 0],
    [123456.785, 123456.79],
  ])('%d to %d', (value, rounded) => {
    expect(round2(value)).toBe(rounded);
  });
});
