import { describe, expect, it } from 'vitest';

import type { RoastSample } from '../types';
import { compareWithReference, signedDegrees } from './reference-comparison';

const sample = (time: number, bt: number): RoastSample => ({
  time, bt, et: bt + 30, btRor: 0, etRor: 0, power: null, airflow: null, drumSpeed: null, gas: null, timestamp: '',
});

// Before Charge at -20 and -1; after it every 30 s, then a gap from 120 s to 200 s.
const reference = [sample(-20, 190), sample(-1, 195), sample(0, 200), sample(30, 110), sample(60, 120), sample(90, 130), sample(120, 140), sample(200, 180)];

describe('comparison with the reference roast', () => {
  it.each<[string, number, number, ReturnType<typeof compareWithReference>]>([
    ['+3 is on track (green)', 60, 123, { difference: 3, tone: 'onTrack' }],
    ['-3 is on track', 60, 117, { difference: -3, tone: 'onTrack' }],
    ['+4 runs hot (red)', 60, 124, { difference: 4, tone: 'above' }],
    ['-4 runs cold (blue)', 60, 116, { difference: -4, tone: 'below' }],
    ['the difference is a whole number', 60, 123.6, { difference: 4, tone: 'above' }],
    ['the nearest sample of two', 74, 120, { difference: 0, tone: 'onTrack' }],
    ['the later sample when it is nearer', 76, 130, { difference: 0, tone: 'onTrack' }],
    ['15 s from the nearest still counts', 135, 140, { difference: 0, tone: 'onTrack' }],
    ['16 s from the nearest is too far', 136, 140, null],
    ['past the reference end by more than 15 s', 216, 180, null],
    ['samples before Charge never count', 0, 200, { difference: 0, tone: 'onTrack' }],
    ['BT not a number', 60, Number.NaN, null],
  ])('%s', (_name, elapsed, bt, expected) => {
    expect(compareWithReference(reference, elapsed, bt)).toEqual(expected);
  });

  it('a reference with only pre-Charge samples gives nothing', () => {
    expect(compareWithReference([sample(-20, 190), sample(-1, 195)], 0, 195)).toBeNull();
  });

  it.each([
    [4, '+4°C'],
    [0, '0°C'],
    [-4, '-4°C'],
  ])('%i shows as %s', (difference, text) => {
    expect(signedDegrees(difference)).toBe(text);
  });
});
