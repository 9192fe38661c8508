import { describe, expect, it } from 'vitest';
import type { RoastEvent } from '../types';
import { addAirflowPoint } from './airflow-timeline';
import { chartMenuTime, controlChange, controlChangeValue } from './chart-menu';
import { barFill, clampControl, controlRanges, controlsOffered } from './controls';
import { endDialogPrompt, readQuickInput } from './end-dialog';
import { nextStep } from './next-step';
import { planRoasterSwitch } from './roaster-switch';
import { shortcutOutcome, type ShortcutKey } from './shortcuts';
import type { StoredMachine } from '../../machines/machine-record';

const ev = (label: string, time: number): RoastEvent => ({ label, time, color: '#000000' });

describe('next step line', () => {
  it.each([
    { events: [], elapsed: 0, next: 'Charge', since: null, drop: false },
    { events: [ev('Charge', 0)], elapsed: 40, next: 'Dry End', since: null, drop: false },
    // Turning Point and Second Crack are not steps of the line.
    { events: [ev('Charge', 0), ev('Turning Point', 30), ev('Second Crack', 500)], elapsed: 520, next: 'Dry End', since: null, drop: false },
    { events: [ev('Charge', 0), ev('Dry End', 250), ev('First Crack', 480)], elapsed: 545.7, next: 'Drop', since: 65, drop: false },
    // A First Crack marked before Dry End still starts the after-FC count; Dry End stays the next step.
    { events: [ev('Charge', 0), ev('First Crack', 400)], elapsed: 410, next: 'Dry End', since: 10, drop: false },
    { events: [ev('Charge', 0), ev('Dry End', 250), ev('First Crack', 480), ev('Drop', 600)], elapsed: 700, next: null, since: null, drop: true },
  ])('$next after $events.length events', ({ events, elapsed, next, since, drop }) => {
    expect(nextStep(events, elapsed)).toEqual({ next, sinceFirstCrack: since, dropDone: drop });
  });
});

describe('End dialog', () => {
  it.each([
    { form: { beanName: '', inputAmount: '', outputAmount: '' }, prompt: 'missingInfo' },
    { form: { beanName: '  ', inputAmount: ' ', outputAmount: '' }, prompt: 'missingInfo' },
    { form: { beanName: '', inputAmount: '', outputAmount: '850' }, prompt: 'quickInput' },
    { form: { beanName: 'Kenya', inputAmount: '', outputAmount: '850' }, prompt: 'quickInput' },
    { form: { beanName: '', inputAmount: '1000', outputAmount: '850' }, prompt: null },
    { form: { beanName: 'Kenya', inputAmount: '', outputAmount: '' }, prompt: null },
  ])('prompts $prompt', ({ form, prompt }) => {
    expect(endDialogPrompt(form)).toBe(prompt);
  });

  it.each([
    { text: '', result: { kind: 'empty' } },
    { text: '   ', result: { kind: 'empty' } },
    { text: '0', result: { kind: 'invalid' } },
    { text: '-3', result: { kind: 'invalid' } },
    { text: 'abc', result: { kind: 'invalid' } },
    // Grouped thousands as typed; the save reads the same text the same way.
    { text: '1,000', result: { kind: 'charge', amount: '1,000' } },
    { text: '1,00', result: { kind: 'invalid' } },
    { text: ' 1000.5 ', result: { kind: 'charge', amount: '1000.5' } },
    { text: '0.1', result: { kind: 'charge', amount: '0.1' } },
  ])('quick input "$text"', ({ text, result }) => {
    expect(readQuickInput(text)).toEqual(result);
  });
});

describe('shortcut keys', () => {
  const key = (type: 'keydown' | 'keyup', k: string, mods: Partial<ShortcutKey> = {}): ShortcutKey => ({
    type,
    key: k,
    ctrlKey: false,
    metaKey: false,
    ...mods,
  });

  it.each([
    { name: 'Ctrl pressed alone shows', input: key('keydown', 'Control', { ctrlKey: true }), out: { overlay: true, command: null, consume: false } },
    { name: 'Ctrl released hides', input: key('keyup', 'Control'), out: { overlay: false, command: null, consume: false } },
    { name: 'Cmd pressed alone shows', input: key('keydown', 'Meta', { metaKey: true }), out: { overlay: true, command: null, consume: false } },
    { name: 'Ctrl+S charges', input: key('keydown', 's', { ctrlKey: true, code: 'KeyS' }), out: { overlay: true, command: 'charge', consume: true } },
    { name: 'Cmd+1 marks First Crack', input: key('keydown', '1', { metaKey: true }), out: { overlay: true, command: 'firstCrack', consume: true } },
    { name: 'Korean layout Ctrl+ㅇ is D', input: key('keydown', 'ㅇ', { ctrlKey: true, code: 'KeyD' }), out: { overlay: true, command: 'drop', consume: true } },
    { name: 'Ctrl+E marks End', input: key('keydown', 'E', { ctrlKey: true, code: 'KeyE' }), out: { overlay: true, command: 'end', consume: true } },
    { name: 'key up of a combination only swallowed', input: key('keyup', 's', { ctrlKey: true, code: 'KeyS' }), out: { overlay: true, command: null, consume: true } },
    { name: 'Ctrl+C left to the page', input: key('keydown', 'c', { ctrlKey: true, code: 'KeyC' }), out: { overlay: true, command: null, consume: false } },
    { name: 'plain S is typing', input: key('keydown', 's', { code: 'KeyS' }), out: { overlay: false, command: null, consume: false } },
  ])('$name', ({ input, out }) => {
    expect(shortcutOutcome(input, true, true)).toEqual(out);
  });

  it('does nothing while idle', () => {
    expect(shortcutOutcome(key('keydown', 's', { ctrlKey: true, code: 'KeyS' }), false, false)).toEqual({
      overlay: false,
      command: null,
      consume: false,
    });
    expect(shortcutOutcome(key('keydown', 'Control', { ctrlKey: true }), false, false).overlay).toBe(false);
  });
});

describe('airflow timeline', () => {
  it.each([
    { name: 'first point', points: [], time: 30, value: 110, out: [{ time: 30, value: 110 }] },
    { name: 'unchanged value adds nothing', points: [{ time: 30, value: 110 }], time: 90, value: 110, out: [{ time: 30, value: 110 }] },
    { name: 'within 5 s replaces the value', points: [{ time: 30, value: 110 }], time: 34, value: 120, out: [{ time: 30, value: 120 }] },
    { name: 'at 5 s appends', points: [{ time: 30, value: 110 }], time: 35, value: 120, out: [{ time: 30, value: 110 }, { time: 35, value: 120 }] },
  ])('$name', ({ points, time, value, out }) => {
    const before = JSON.stringify(points);
    expect(addAirflowPoint(points, time, value)).toEqual(out);
    expect(JSON.stringify(points)).toBe(before);
  });
});

describe('roaster controls', () => {
  const row = (patch: Partial<StoredMachine>): StoredMachine => patch;

  it('takes the profile ranges and units, else the defaults', () => {
    expect(controlRanges(null, 'accept')).toEqual({
      gas: { min: 0, max: 100, unit: '%' },
      airflow: { min: 80, max: 150, unit: 'Pa' },
      drumSpeed: { min: 35, max: 55, unit: 'Hz' },
    });
    expect(controlRanges(null, 'display').drumSpeed).toEqual({ min: 36, max: 51, unit: 'Hz' });
    const custom = controlRanges(row({ air_unit: 'mmAq', air_settings: { min: 10, max: 60 }, gas_settings: { min: 50, max: 20 } }), 'accept');
    expect(custom.airflow).toEqual({ min: 10, max: 60, unit: 'mmAq' });
    // A reversed range is no range.
    expect(custom.gas).toEqual({ min: 0, max: 100, unit: '%' });
  });

  it.each([
    { text: '150', out: 100 },
    { text: '-5', out: 0 },
    { text: '42.5', out: 42.5 },
    { text: '', out: null },
    { text: 'x', out: null },
  ])('clamps "$text" to $out', ({ text, out }) => {
    expect(clampControl(text, { min: 0, max: 100, unit: '%' })).toBe(out);
  });

  it.each([
    { value: null, out: 0 },
    { value: 36, out: 0 },
    { value: 43.5, out: 0.5 },
    { value: 80, out: 1 },
  ])('bar fill of $value', ({ value, out }) => {
    expect(barFill(value, { min: 36, max: 51 })).toBeCloseTo(out);
  });

  it('offers controls for a simulation or a profile enabling all three', () => {
    expect(controlsOffered(row({ preset: 'simulation' }), false)).toBe(true);
    expect(controlsOffered(row({ gas_enabled: true, air_enabled: true, drum_enabled: false }), false)).toBe(false);
    expect(controlsOffered(row({ gas_enabled: true, air_enabled: true, drum_enabled: true }), false)).toBe(true);
    expect(controlsOffered(null, true)).toBe(true);
  });
});

describe('roaster switch', () => {
  const idle = { roastRunning: false, connected: false, simulating: false };
  it.each([
    { name: 'same profile', state: idle, current: 'a', next: { id: 'a', preset: 'custom' }, plan: { kind: 'unchanged' } },
    { name: 'refused while running', state: { ...idle, roastRunning: true }, current: 'a', next: { id: 'b', preset: 'custom' }, plan: { kind: 'refused', notice: 'toast.cannotSwitchWhileRoasting' } },
    { name: 'disconnects first', state: { ...idle, connected: true }, current: 'a', next: { id: 'b', preset: 'giesen' }, plan: { kind: 'switch', disconnectFirst: true, startSimulation: false } },
    { name: 'stops the simulation when leaving it', state: { ...idle, simulating: true }, current: 'a', next: { id: 'b', preset: 'custom' }, plan: { kind: 'switch', disconnectFirst: true, startSimulation: false } },
    { name: 'simulation profile starts it', state: idle, current: null, next: { id: 's', preset: 'simulation' }, plan: { kind: 'switch', disconnectFirst: false, startSimulation: true } },
    { name: 'no profile', state: idle, current: 'a', next: null, plan: { kind: 'switch', disconnectFirst: false, startSimulation: false } },
  ])('$name', ({ state, current, next, plan }) => {
    expect(planRoasterSwitch(state, current, next)).toEqual(plan);
  });
});

describe('chart menu', () => {
  const axis = { minTime: -60, maxTime: 900 };
  it.each([
    { clicked: 200.4, elapsed: 300, out: 200 },
    { clicked: 450, elapsed: 300, out: 300 },
    { clicked: -120, elapsed: 300, out: -60 },
    { clicked: 1200, elapsed: 1000, out: 900 },
  ])('click at $clicked with $elapsed s elapsed → $out', ({ clicked, elapsed, out }) => {
    expect(chartMenuTime(clicked, axis, elapsed)).toBe(out);
  });

  it.each([
    { text: '55', limit: 100, out: 55 },
    { text: '120', limit: 120, out: 120 },
    { text: '101', limit: 100, out: null },
    { text: '-1', limit: 100, out: null },
    { text: '', limit: 100, out: null },
    { text: '47.6', limit: 120, out: 48 },
  ])('control field "$text" up to $limit', ({ text, limit, out }) => {
    expect(controlChangeValue(text, limit)).toBe(out);
  });

  it.each([
    { fields: { Power: '', Airflow: '', Drum: '' }, out: null },
    { fields: { Power: '101', Airflow: 'x', Drum: '' }, out: null },
    {
      fields: { Power: '62', Airflow: '', Drum: '' },
      out: { events: [{ kind: 'Power', value: 62 }], displayed: { gas: 62 }, setpoints: { gas: 62 } },
    },
    {
      fields: { Power: '', Airflow: '35.4', Drum: '47.6' },
      out: {
        events: [{ kind: 'Airflow', value: 35 }, { kind: 'Drum', value: 48 }],
        displayed: { airflow: 35, drumSpeed: 48 },
        setpoints: { airflow: 35, drum: 48 },
      },
    },
  ] as const)('control change $fields → shown and sent as $out', ({ fields, out }) => {
    expect(controlChange(fields)).toEqual(out);
  });
});
