import { describe, expect, it } from 'vitest';

import type { RoastSample } from '../types';
import { decimateCurve } from './curve-snapshot';

const curve = (length: number): RoastSample[] =>
  Array.from({ length }, (_, i) => ({
    time: i / 2,
    bt: 150,
    et: 200,
    btRor: 0,
    etRor: 0,
    power: null,
    airflow: null,
    drumSpeed: null,
    gas: null,
    timestamp: '',
  }));

describe('curve snapshot for live sharing', () => {
  it.each([
    { samples: 0, min: 0, max: 0 },
    { samples: 1, min: 1, max: 1 },
    { samples: 600, min: 600, max: 600 },
    { samples: 601, min: 300, max: 600 },
    { samples: 7200, min: 500, max: 600 },
  ])('$samples samples keep $min to $max, first and newest among them, in order', ({ samples, min, max }) => {
    const source = curve(samples);
    const snapshot = decimateCurve(source, 600);
    expect(snapshot.length).toBeGreaterThanOrEqual(min);
    expect(snapshot.length).toBeLessThanOrEqual(max);
    if (samples === 0) return;
    expect(snapshot[0].time).toBe(0);
    expect(snapshot.at(-1)?.time).toBe(source.at(-1)?.time);
    expect(snapshot.every((s, i) => i === 0 || s.time > snapshot[i - 1].time)).toBe(true);
    snapshot[0].bt = -1;
    expect(source[0].bt).toBe(150);
  });
});
