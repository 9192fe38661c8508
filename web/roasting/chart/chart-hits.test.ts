import { describe, expect, it } from 'vitest';

import { clampMenuTime, eventLineAt } from './chart-hits';

describe('chart menu time', () => {
  const axis = { minTime: -60, maxTime: 900 };
  it.each([
    ['inside the roast', 123.4, 300, 123],
    ['after the present', 400, 300.7, 300],
    ['before the axis', -75, 300, -60],
    ['past the axis end', 1000, 2000, 900],
    ['before Charge, inside the axis', -20.6, 300, -21],
    ['exactly at the present', 300.4, 300.9, 300],
  ])('%s', (_name, time, elapsed, expected) => {
    expect(clampMenuTime(time, axis, elapsed)).toBe(expected);
  });
});

describe('event line hits', () => {
  const events = [
    { time: 100, label: 'Dry End', color: '#eab308' },
    { time: 104, label: 'First Crack', color: '#f59e0b' },
  ];
  const x = (t: number) => t * 2;
  it.each([
    [201, 0],
    [206, 1],
    [204, 0],
    [215, null],
  ])('a click at %i px hits %s', (px, expected) => {
    expect(eventLineAt(events, x, px)).toBe(expected);
  });
});
