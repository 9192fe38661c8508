import { describe, expect, it } from 'vitest';
import type { RoastEvent } from '../../roasting/types';
import { developmentRatio, greenBeanCost, phaseBreakdown, weightLossPercent } from './log-figures';

const event = (label: string, time: number): RoastEvent => ({ label, time, color: '#000000' });

describe('development time ratio', () => {
  it.each([
    ['First Crack at 480 s of 600 s', 600, 480, 20],
    ['one decimal', 700, 555, 20.7],
    ['a roast of exactly a minute counts', 60, 30, 50],
    ['no First Crack', 600, null, null],
    ['total under 60 s', 59, 30, null],
    ['First Crack at the total', 600, 600, null],
    ['First Crack after the total', 600, 610, null],
    ['no total', null, 480, null],
  ])('%s', (_case, total, fc, expected) => {
    expect(developmentRatio(total, fc)).toBe(expected);
  });
});

describe('weight loss and green-bean cost', () => {
  it.each([
    ['charge 1000 g, drop 850 g', 1000, 850, 15],
    ['one decimal', 300, 255.5, 14.8],
    ['charge 0', 0, 0, null],
    ['no charge', null, 850, null],
    ['no drop', 1000, null, null],
  ])('weight loss: %s', (_case, charge, drop, expected) => {
    expect(weightLossPercent(charge, drop)).toBe(expected);
  });

  it.each([
    ['won rounded, per gram of drop with one decimal', 1000, 850, 18000, { won: 18000, perGram: 21.2 }],
    ['fractional won is rounded', 333, 280, 15500, { won: 5162, perGram: 18.4 }],
    ['no drop: no per-gram figure', 1000, null, 18000, { won: 18000, perGram: null }],
    ['drop 0: no per-gram figure', 1000, 0, 18000, { won: 18000, perGram: null }],
    ['no price', 1000, 850, null, null],
    ['price 0', 1000, 850, 0, null],
    ['charge 0', 0, 0, 18000, null],
  ])('cost: %s', (_case, charge, drop, price, expected) => {
    expect(greenBeanCost(charge, drop, price)).toEqual(expected);
  });
});

describe('phase breakdown', () => {
  const withDryEnd = [event('Charge', 0), event('Turning Point', 80), event('Dry End', 240), event('First Crack', 480), event('Drop', 600)];

  it('with a Dry End: three segments from Charge to Drop', () => {
    const bar = phaseBreakdown(withDryEnd, 480, 610);
    expect(bar).toMatchObject({ start: 0, end: 600, drying: 240, maillard: 240, dryingMaillard: null, development: 120 });
    expect(bar?.segments).toEqual([
      { name: 'drying', seconds: 240, share: 0.4 },
      { name: 'maillard', seconds: 240, share: 0.4 },
      { name: 'development', seconds: 120, share: 0.2 },
    ]);
  });

  it('without a Dry End: one drying-and-Maillard segment up to First Crack', () => {
    const bar = phaseBreakdown([event('Charge', 0), event('First Crack', 450), event('Drop', 600)], 450, 600);
    expect(bar).toMatchObject({ drying: null, maillard: null, dryingMaillard: 450, development: 150 });
    expect(bar?.segments).toEqual([
      { name: 'drying-maillard', seconds: 450, share: 0.75 },
      { name: 'development', seconds: 150, share: 0.25 },
    ]);
  });

  it.each([
    ['"DRY  END" with two spaces, any case', [event('charge', 10), event('DRY  END', 250), event('drop', 610)], 480, 700, { start: 10, end: 610, drying: 240 }],
    ['"Dryend" without a space', [event('Dryend', 200)], 480, 600, { start: 0, end: 600, drying: 200 }],
    ['the first matching event wins', [event('Dry End', 200), event('Dry End', 260)], 480, 600, { drying: 200 }],
    ['labels containing the words match', [event('Charge (auto)', 5), event('Drop!', 605)], 480, 0, { start: 5, end: 605 }],
    ['no Drop: the total is the end', [event('Dry End', 200)], 480, 620, { end: 620, development: 140 }],
    ['Drop before First Crack: no development', [event('Dry End', 200), event('Drop', 400)], 480, 600, { development: 0 }],
  ])('%s', (_case, events, fc, total, expected) => {
    expect(phaseBreakdown(events, fc, total)).toMatchObject(expected);
  });

  it('a segment whose events run backwards takes no width', () => {
    const bar = phaseBreakdown([event('Dry End', 500)], 480, 600);
    expect(bar?.maillard).toBe(-20);
    expect(bar?.segments.find((s) => s.name === 'maillard')?.share).toBe(0);
  });

  it.each([
    ['no First Crack', withDryEnd, null, 600],
    ['no Drop and no total', [event('Dry End', 200)], 480, 0],
    ['Drop at Charge', [event('Charge', 100), event('Drop', 100)], 480, 600],
  ])('none: %s', (_case, events, fc, total) => {
    expect(phaseBreakdown(events, fc, total)).toBeNull();
  });
});
