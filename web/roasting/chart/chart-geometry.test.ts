import { describe, expect, it } from 'vitest';

import { DEFAULT_GRAPH_SETTINGS } from './graph-settings';
import { labelledTimeTicks, rorTicks, ticks, timeLabelStride, TIME_LABEL_GAP } from './chart-geometry';

const minutes = (from: number, to: number) => ticks(from * 60, to * 60, 60);

describe('time-axis labels', () => {
  // A "10:00"-wide label is about 30 px; with the gap it needs 38 px per label.
  it.each([
    { pxPerMinute: 80, width: 30, stride: 1 },
    { pxPerMinute: 38, width: 30, stride: 1 },
    { pxPerMinute: 37.9, width: 30, stride: 2 },
    { pxPerMinute: 19, width: 30, stride: 2 },
    { pxPerMinute: 18, width: 30, stride: 5 },
    { pxPerMinute: 5, width: 30, stride: 10 },
    { pxPerMinute: 3, width: 30, stride: 15 },
    { pxPerMinute: 1, width: 30, stride: 60 },
    { pxPerMinute: 0.3, width: 30, stride: 180 },
  ])('$pxPerMinute px per minute, $width px labels: a label every $stride minutes', ({ pxPerMinute, width, stride }) => {
    expect(timeLabelStride(pxPerMinute, width)).toBe(stride);
  });

  it.each([
    { name: 'wide chart: every minute', times: minutes(-1, 5), px: 60, labels: [-60, 0, 60, 120, 180, 240, 300] },
    { name: 'every 2nd minute keeps 0:00 and skips -1:00', times: minutes(-1, 6), px: 25, labels: [0, 120, 240, 360] },
    { name: 'every 5th minute from 0:00', times: minutes(-1, 16), px: 10, labels: [0, 300, 600, 900] },
    { name: 'a negative multiple of the stride is labelled', times: minutes(-2, 2), px: 25, labels: [-120, 0, 120] },
  ])('$name', ({ times, px, labels }) => {
    expect(labelledTimeTicks(times, px, 30)).toEqual(labels);
  });

  it('leaves labels clear of each other for any chart width', () => {
    const times = minutes(-1, 20);
    for (let width = 200; width <= 1600; width += 50) {
      const px = width / times.length;
      const shown = labelledTimeTicks(times, px, 30);
      expect(shown).toContain(0);
      for (let i = 1; i < shown.length; i++) expect(((shown[i] - shown[i - 1]) / 60) * px).toBeGreaterThanOrEqual(30 + TIME_LABEL_GAP);
    }
  });
});

describe('RoR axis ticks', () => {
  it.each([
    { minRor: -10, maxRor: 30, step: 1, expected: [-10, -5, 0, 5, 10, 15, 20, 25, 30] },
    { minRor: -10, maxRor: -2, step: 1, expected: [-10, -9, -8, -7, -6, -5, -4, -3, -2] },
    { minRor: -10, maxRor: 30, step: 5, expected: [-10, -5, 0, 5, 10, 15, 20, 25, 30] },
    { minRor: -100, maxRor: 40, step: 1, expected: [-100, -80, -60, -40, -20, 0, 20, 40] },
    { minRor: -100, maxRor: 40, step: 3, expected: [-90, -75, -60, -45, -30, -15, 0, 15, 30] },
    { minRor: -1000, maxRor: 1000, step: 1, expected: [-1000, -500, 0, 500, 1000] },
    { minRor: -10, maxRor: 30, step: 0, expected: [-10, -5, 0, 5, 10, 15, 20, 25, 30] },
  ])('$minRor to $maxRor with spacing $step', ({ minRor, maxRor, step, expected }) => {
    expect(rorTicks({ ...DEFAULT_GRAPH_SETTINGS, minRor, maxRor, rorStepSize: step })).toEqual(expected);
  });
});
