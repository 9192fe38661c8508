import { describe, expect, it } from 'vitest';
import { batchTier } from './batch-tier';
import { canonicalEvent } from './canonical-event';
import { normalizeProductName } from './product-name';
import { criticalValue } from './profile';

describe('product name', () => {
  it.each([
    ['Ethiopia Guji', 'Ethiopia Guji'],
    ['  Ethiopia   Guji  ', 'Ethiopia Guji'],
    ['2024-05-01 Ethiopia Guji 1.2kg (2)', 'Ethiopia Guji'],
    ['2024_5_1_ Kenya AA', 'Kenya AA'],
    ['Kenya AA （재로스팅）', 'Kenya AA'],
    ['Colombia Huila batch #3', 'Colombia Huila'],
    ['콜롬비아 후일라_배치12', '콜롬비아 후일라'],
    ['Brazil Santos lot 7', 'Brazil Santos'],
    ['Brazil Santos-로트3', 'Brazil Santos'],
    ['Guatemala #12', 'Guatemala'],
    ['Guatemala - 4', 'Guatemala'],
    ['Guatemala 250g', 'Guatemala'],
    ['Guatemala 2 3 4', 'Guatemala'],
    ['Decaf500g', 'Decaf'],
    ['House Blend 2 #3', 'House Blend 2'],
    ['Kenya 2 3', 'Kenya'],
    ['Blend·', 'Blend'],
    ['1.2kg', ''],
    ['500 g batch 3', ''],
    ['Lot 4 2kg', ''],
    ['', ''],
    ['Cafe\u0301 Latte', 'Café Latte'],
  ])('%j → %j', (name, product) => expect(normalizeProductName(name)).toBe(product));

  it('reads anything as text', () => {
    expect(normalizeProductName(null)).toBe('');
    expect(normalizeProductName(undefined)).toBe('');
  });
});

describe('batch tier', () => {
  it.each([
    [null, 'unknown'],
    [Number.NaN, 'unknown'],
    [0, 'unknown'],
    [-5, 'unknown'],
    [999, '<1kg'],
    [1000, '1-3kg'],
    [2999.9, '1-3kg'],
    [3000, '3-6kg'],
    [6000, '6-12kg'],
    [11999, '6-12kg'],
    [12000, '12kg+'],
  ])('%d g → %s', (grams, tier) => expect(batchTier(grams)).toBe(tier));
});

describe('event label canonicalisation', () => {
  it.each([
    ['Turning Point', 'TP'],
    [' TP ', 'TP'],
    ['Dry End', 'DryEnd'],
    ['DRY', 'DryEnd'],
    ['Second Crack', 'SecondCrack'],
    ['2C', 'SecondCrack'],
    ['2차 크랙', 'SecondCrack'],
    ['First Crack', 'FirstCrack'],
    ['1c', 'FirstCrack'],
    ['1차', 'FirstCrack'],
    ['Drop', 'Drop'],
    ['배출', 'Drop'],
    ['Charge', 'Charge'],
    ['투입', 'Charge'],
    ['📝 first smoke', 'FirstCrack'],
    ['End', null],
    ['Power 80%', null],
  ])('%j → %j', (label, canonical) => expect(canonicalEvent(label)).toBe(canonical));
});

describe('band critical value', () => {
  it.each([
    [0, 12.71],
    [1, 12.71],
    [2, 12.71],
    [3, 4.3],
    [4, 3.18],
    [10, 2.26],
    [11, 2.23],
    [12, 2.23],
    [14, 2.18],
    [16, 2.13],
    [21, 2.09],
    [40, 2.04],
    [3.9, 4.3],
  ])('%d batches → %d', (batches, c) => expect(criticalValue(batches)).toBe(c));
});
