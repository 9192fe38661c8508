import { describe, expect, it } from 'vitest';

import type { RoastSample } from '../types';
import { controlFlags, flagText, placeFlag, FLAG_OFFSETS } from './control-flags';
import type { Rect } from './chart-geometry';

function curveOf(points: [number, number | null][]): RoastSample[] {
  return points.map(([time, power]) => ({
    time,
    bt: 150,
    et: 200,
    btRor: 0,
    etRor: 0,
    power,
    airflow: null,
    drumSpeed: null,
    gas: power,
    timestamp: '',
  }));
}

describe('control-change flags', () => {
  it('flags a move of at least 2, at least 10 s after the last flagged value', () => {
    const curve = curveOf([
      [0, 70],
      [5, 75], // too soon after the first value
      [10, 71], // only 1 from 70
      [12, 73], // 3 from 70, 12 s after it
      [15, 60], // too soon after the flag at 12
      [22, 60],
      [30, null],
      [40, 61], // 1 from the 60 flagged at 22
      [50, 59],
    ]);
    expect(controlFlags(curve, []).map((f) => [f.time, f.value, f.direction])).toEqual([
      [12, 73, 'up'],
      [22, 60, 'down'],
    ]);
  });

  it('takes air flags from the timeline, with the direction against the point before', () => {
    const flags = controlFlags([], [
      { time: 30, value: 110 },
      { time: 90, value: 120 },
      { time: 200, value: 100 },
    ]);
    expect(flags.map((f) => f.direction)).toEqual([null, 'up', 'down']);
    expect(flagText(flags[1], 'Air', 'Pa')).toBe('Air 120Pa ▲');
    expect(flagText({ ...flags[2], value: 99.6 }, '에어', 'Pa')).toBe('에어 100Pa ▼');
  });
});

describe('flag placement', () => {
  const area: Rect = { left: 0, top: 0, right: 400, bottom: 400 };
  const size = { width: 60, height: 18 };
  const overlap = (a: Rect, b: Rect) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

  it('stacks flags at one spot through the offsets, above then below, without overlap', () => {
    const taken: Rect[] = [];
    const boxes = Array.from({ length: 6 }, () => placeFlag(200, 200, size, area, taken).box);
    for (let i = 0; i < boxes.length; i++) for (let j = i + 1; j < boxes.length; j++) expect(overlap(boxes[i], boxes[j])).toBe(false);
    const centre = (b: Rect) => (b.top + b.bottom) / 2 - 200;
    expect(centre(boxes[0])).toBe(-FLAG_OFFSETS[0]);
    for (const b of boxes) expect(FLAG_OFFSETS.map(Math.abs)).toContain(Math.abs(centre(b)));
  });

  it('goes below the curve near the top of the plot and stays inside it', () => {
    const { box } = placeFlag(200, 30, size, area, []);
    expect((box.top + box.bottom) / 2).toBe(30 + FLAG_OFFSETS[0]);
  });

  it('nudges sideways by at most 24 px before moving further out', () => {
    const blocker: Rect = { left: 160, top: 147, right: 190, bottom: 165 };
    const { box } = placeFlag(200, 200, size, area, [blocker]);
    expect((box.top + box.bottom) / 2).toBe(200 - FLAG_OFFSETS[0]);
    expect((box.left + box.right) / 2 - 200).toBe(24);
    expect(overlap(box, blocker)).toBe(false);
  });
});
