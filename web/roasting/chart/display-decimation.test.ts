import { describe, expect, it } from 'vitest';

import { seriesPolylines } from './display-decimation';

interface Point {
  time: number;
  value: number | null;
}

const mapping = { value: (p: Point) => p.value, time: (p: Point) => p.time, x: (t: number) => t / 10, y: (v: number) => 500 - v };

function deepFreeze<T extends object[]>(items: T): T {
  for (const item of items) Object.freeze(item);
  return Object.freeze(items);
}

describe('display thinning', () => {
  it('keeps every point while there are few per pixel column', () => {
    const points = deepFreeze([0, 10, 20, 30].map((time) => ({ time, value: time })));
    expect(seriesPolylines(points, mapping)).toEqual([[0, 500, 1, 490, 2, 480, 3, 470]]);
  });

  it('keeps first, lowest, highest and last of a crowded column, and never touches the curve', () => {
    // 7,200 points on 720 columns, with a spike and a dip inside one column.
    const points = Array.from({ length: 7200 }, (_, i) => ({ time: i, value: 100 as number | null }));
    points[3003] = { time: 3003, value: 250 };
    points[3006] = { time: 3006, value: 20 };
    const before = JSON.stringify(points);
    deepFreeze(points);
    const [line] = seriesPolylines(points, mapping);
    expect(JSON.stringify(points)).toBe(before);
    expect(points).toHaveLength(7200);
    expect(line.length / 2).toBeLessThanOrEqual(720 * 4);
    const ys = line.filter((_, i) => i % 2 === 1);
    expect(Math.min(...ys)).toBe(500 - 250);
    expect(Math.max(...ys)).toBe(500 - 20);
    // The spike comes before the dip, as in the curve.
    expect(ys.indexOf(250)).toBeLessThan(ys.indexOf(480));
    expect(line.slice(-2)).toEqual([719.9, 400]);
  });

  it('splits the line where a value is missing', () => {
    const points = [0, 10, 20, 30, 40].map((time) => ({ time, value: time === 20 ? null : time }));
    expect(seriesPolylines(points, mapping)).toEqual([
      [0, 500, 1, 490],
      [3, 470, 4, 460],
    ]);
  });
});
