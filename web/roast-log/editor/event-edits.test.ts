import { describe, expect, it } from 'vitest';
import type { RoastEvent } from '../../roasting/types';
import { chartMenuTime, controlChangeAt, eventFromDialog, eventsByTime, placeEventType, putDialogEvent } from './event-edits';

const events: RoastEvent[] = [
  { time: 0, label: 'Charge', color: '#22c55e' },
  { time: 480, label: 'First Crack', color: '#f59e0b' },
  { time: 600, label: 'Drop', color: '#8b5cf6' },
];

describe('event dialog', () => {
  it.each([
    ['First pop', '5:30', { ok: true, event: { time: 330, label: 'First pop', color: '#3b82f6' } }],
    ['  Smoke  ', '90', { ok: true, event: { time: 90, label: 'Smoke', color: '#3b82f6' } }],
    ['Late', '9000', { ok: true, event: { time: 7200, label: 'Late', color: '#3b82f6' } }],
    ['Half', '12.6', { ok: true, event: { time: 13, label: 'Half', color: '#3b82f6' } }],
    ['Smoke', 'abc', { ok: false, key: 'invalidTime' }],
    ['Smoke', '5:3x', { ok: false, key: 'invalidTime' }],
    ['Smoke', '', { ok: false, key: 'invalidTime' }],
    ['   ', '5:30', { ok: false, key: 'nameRequired' }],
  ])('%j at %j', (name, time, expected) => {
    expect(eventFromDialog(name, time, '#3b82f6')).toEqual(expected);
  });

  it('replaces the edited event, or appends when adding', () => {
    const smoke = { time: 300, label: 'Smoke', color: '#ec4899' };
    expect(putDialogEvent(events, 1, smoke)).toEqual([events[0], smoke, events[2]]);
    expect(putDialogEvent(events, null, smoke)).toEqual([...events, smoke]);
  });

  it('lists events by time, keeping each one\'s place in the stored list', () => {
    const unsorted = [events[2], events[0], { time: 480, label: 'Smoke', color: '#ec4899' }, events[1]];
    expect(eventsByTime(unsorted).map(({ event, index }) => [event.label, index])).toEqual([
      ['Charge', 1], ['Smoke', 2], ['First Crack', 3], ['Drop', 0],
    ]);
  });
});

describe('chart menu', () => {
  it.each([
    [123.4, 600, 123],
    [-5, 600, 0],
    [650, 600, 600],
    [800, 0, 720],
  ])('a click at %d s of a %d s roast is at %d s', (clicked, total, expected) => {
    expect(chartMenuTime(clicked, total)).toBe(expected);
  });

  it('moves an existing First Crack rather than adding a second', () => {
    const moved = placeEventType(events, 'First Crack', '#f59e0b', 500);
    expect(moved).toHaveLength(3);
    expect(moved.filter((e) => e.label === 'First Crack')).toEqual([{ time: 500, label: 'First Crack', color: '#f59e0b' }]);
    expect(placeEventType(events, 'Dry End', '#10b981', 240)).toEqual([...events, { time: 240, label: 'Dry End', color: '#10b981' }]);
  });

  it.each([
    ['Power', '120', { label: 'Power 100%', color: '#EF5B54', value: 100 }],
    ['Power', ' 65 ', { label: 'Power 65%', color: '#EF5B54', value: 65 }],
    ['Airflow', '-3', { label: 'Airflow 0%', color: '#3b82f6', value: 0 }],
    ['Drum', '150', { label: 'Drum 120rpm', color: '#10b981', value: 120 }],
    ['Power', '12a', null],
    ['Power', '1.5', null],
    ['Drum', '', null],
  ] as const)('%s typed %j', (kind, typed, expected) => {
    expect(controlChangeAt(kind, typed, 200)).toEqual(expected && { time: 200, ...expected });
  });
});
