import { describe, expect, it } from 'vitest';

import type { RoastEvent, RoastSample, RoastSessionView } from '../types';
import { eventDots } from './event-dots';
import { DEFAULT_GRAPH_SETTINGS, type EventDisplayMode } from './graph-settings';

const sample = (time: number, bt: number, et: number): RoastSample => ({
  time, bt, et, btRor: 0, etRor: 0, power: null, airflow: null, drumSpeed: null, gas: null, timestamp: '',
});

const curve = [sample(0, 200, 230), sample(60, 100, 220), sample(120, 150, 240), sample(600, 210, 250)];
const events: RoastEvent[] = [
  { time: 0, label: 'Charge', color: '#22c55e' },
  { time: 90, label: 'Dry End', color: '#eab308' },
  { time: 600, label: 'Drop', color: '#ef4444' },
];

const sceneIn = (mode: EventDisplayMode) => ({
  events,
  settings: { ...DEFAULT_GRAPH_SETTINGS, eventDisplayMode: mode },
  view: { curve } as unknown as RoastSessionView,
});

describe('event dots by display mode', () => {
  it.each<[EventDisplayMode, { time: number; temp: number; drop: boolean }[]]>([
    ['bt', [{ time: 0, temp: 200, drop: false }, { time: 90, temp: 100, drop: false }, { time: 600, temp: 210, drop: true }]],
    ['et', [{ time: 0, temp: 230, drop: false }, { time: 90, temp: 220, drop: false }, { time: 600, temp: 250, drop: true }]],
    ['vertical', []],
  ])('"%s"', (mode, expected) => {
    expect(eventDots(sceneIn(mode)).map(({ time, temp, drop }) => ({ time, temp, drop }))).toEqual(expected);
  });

  it('an event before the curve starts sits on the first sample; no curve, no dots', () => {
    const early = { ...sceneIn('et'), events: [{ time: -30, label: 'Note', color: '#000000' }] };
    expect(eventDots(early).map((d) => d.temp)).toEqual([230]);
    expect(eventDots({ ...early, view: { curve: [] } as unknown as RoastSessionView })).toEqual([]);
  });
});
