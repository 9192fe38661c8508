import { describe, expect, it } from 'vitest';

import type { PhaseSegment } from '../events/phase-metrics';
import type { RoastEvent } from '../types';
import { chipContents, chipText, layoutChipRow, type ChipContent, type ChipRowSpace } from './event-chips';

const events: RoastEvent[] = [
  { time: 0, label: 'Charge', color: '#22c55e' },
  { time: 25, label: 'Turning Point', color: '#14b8a6' },
  { time: 270, label: 'Dry End', color: '#eab308' },
  { time: 480, label: 'First Crack', color: '#f59e0b' },
];
const segments: PhaseSegment[] = [
  { name: 'drying', start: 0, end: 270, color: '#F2B640', share: 45 },
  { name: 'maillard', start: 270, end: 480, color: '#F08A3C', share: 35 },
  { name: 'development', start: 480, end: 600, color: '#E5534B', share: 20 },
];
const names = { event: (label: string) => (label === 'Turning Point' ? 'TP' : label), segment: (n: string) => n };
const contents = chipContents(events, segments, (t) => 100 + t / 3, names);

// One unit per character plus a fixed 10 for the dot and padding.
const space = (width: number): ChipRowSpace => ({
  left: 0,
  right: width,
  gap: 4,
  measure: (text) => 10 + text.length,
  anchor: (t) => (t / 600) * width,
});

describe('chip texts', () => {
  it.each([
    [0, 'Dry End 4:30 · 190° maillard 3:30 35%'],
    [1, 'Dry End maillard 3:30 35%'],
    [2, 'Dry End maillard 35%'],
    [3, 'maillard 35%'],
  ] as const)('step %i of a chip with a segment: %s', (step, text) => {
    expect(chipText(contents[2], step)).toBe(text);
  });

  it('writes the development share with one decimal and TP without a segment', () => {
    expect(chipText(contents[3], 0)).toBe('First Crack 8:00 · 260° development 2:00 20.0%');
    expect(chipText(contents[1], 0)).toBe('TP 0:25 · 108°');
    expect(chipText(contents[1], 3)).toBe('');
  });
});

function expectNoOverlap(layout: ReturnType<typeof layoutChipRow>, width: number) {
  const chips = layout.chips;
  for (let i = 1; i < chips.length; i++) expect(chips[i].x).toBeGreaterThanOrEqual(chips[i - 1].x + chips[i - 1].width);
  expect(chips[0].x).toBeGreaterThanOrEqual(0);
  expect(chips.at(-1)!.x + chips.at(-1)!.width).toBeLessThanOrEqual(width);
}

describe('chip row layout', () => {
  it.each([
    [200, 0],
    [150, 1],
    [125, 2],
    [100, 3],
  ] as const)('in %i units the row takes shortening step %i, without overlap', (width, step) => {
    const layout = layoutChipRow(contents, space(width));
    expect(layout.step).toBe(step);
    expect(layout.chips.map((c) => c.chip.eventIndex)).toEqual([0, 1, 2, 3]);
    expectNoOverlap(layout, width);
  });

  it('centres a lone chip on its event and keeps event order by time', () => {
    const late: ChipContent[] = chipContents([events[3], events[0]], segments, () => null, names);
    const layout = layoutChipRow(late, space(2000));
    expect(layout.chips.map((c) => c.chip.eventIndex)).toEqual([1, 0]);
    const fc = layout.chips[1];
    expect(fc.x + fc.width / 2).toBeCloseTo((480 / 600) * 2000);
  });
});
