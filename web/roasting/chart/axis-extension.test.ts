import { describe, expect, it } from 'vitest';

import { extendAxes, timeExtensionStep, type AxisReading } from './axis-extension';
import { DEFAULT_GRAPH_SETTINGS, type GraphSettings } from './graph-settings';

const calm: AxisReading = { elapsed: 100, lastSampleTime: 100, bt: 150, et: 200, btRor: 10, etRor: 8 };

describe('axis auto-extension', () => {
  it.each<[string, Partial<GraphSettings>, Partial<AxisReading>, Partial<GraphSettings>]>([
    ['a roast reaching 870 s, one-minute step', { autoExtendTimeStep: 60 }, { elapsed: 870, lastSampleTime: 869.5 }, { maxTime: 960 }],
    ['950 s after the first extension', { maxTime: 960, autoExtendTimeStep: 60 }, { elapsed: 950, lastSampleTime: 950 }, { maxTime: 1020 }],
    ['the newest sample ahead of elapsed', { autoExtendTimeStep: 60 }, { elapsed: 860, lastSampleTime: 880 }, { maxTime: 960 }],
    ['869 s', {}, { elapsed: 869, lastSampleTime: 869 }, { maxTime: 900 }],
    ['870 s with the default 300 s step', {}, { elapsed: 870, lastSampleTime: 870 }, { maxTime: 1200 }],
    ['870 s with a 90 s step: two minutes', { autoExtendTimeStep: 90 }, { elapsed: 870, lastSampleTime: 870 }, { maxTime: 1020 }],
    ['870 s with a 1 s step: one minute', { autoExtendTimeStep: 1 }, { elapsed: 870, lastSampleTime: 870 }, { maxTime: 960 }],
    ['a sample far past the end takes as many steps as it needs', { autoExtendTimeStep: 120 }, { elapsed: 1300, lastSampleTime: 1300 }, { maxTime: 1380 }],
    ['BT 285 under maxTemp 300, step 50', {}, { bt: 285 }, { maxTemp: 350 }],
    ['ET 299 with step 10', { autoExtendTempStep: 10 }, { et: 299 }, { maxTemp: 330 }],
    ['BT 280 exactly 20 below', {}, { bt: 280 }, { maxTemp: 300 }],
    ['BT 75 near minTemp 70', {}, { bt: 75 }, { minTemp: 20 }],
    ['BT 75 with minTemp at -50', { minTemp: -50 }, { bt: 75 }, { minTemp: -50 }],
    ['minTemp -5 stops at -50', { minTemp: -5 }, { bt: 3 }, { minTemp: -50 }],
    ['BT 0 (no probe)', {}, { bt: 0 }, { minTemp: 70 }],
    ['BT RoR 26 over maxRor 30', {}, { btRor: 26 }, { maxRor: 40 }],
    ['ET RoR -6 near minRor -10', {}, { etRor: -6 }, { minRor: -20 }],
    ['RoR 25 exactly 5 below', {}, { btRor: 25 }, { maxRor: 30 }],
  ])('%s', (_name, start, reading, expected) => {
    const settings = { ...DEFAULT_GRAPH_SETTINGS, ...start };
    expect(extendAxes(settings, { ...calm, ...reading })).toMatchObject({ ...start, ...expected });
  });

  it.each([
    [300, 300],
    [90, 120],
    [60, 60],
    [1, 60],
    [1800, 1800],
  ])('a stored step of %i s extends time by %i s', (stored, seconds) => {
    expect(timeExtensionStep(stored)).toBe(seconds);
  });

  it('leaves the settings object itself when nothing grows', () => {
    const settings = { ...DEFAULT_GRAPH_SETTINGS };
    expect(extendAxes(settings, calm)).toBe(settings);
  });

  it('does nothing for an axis whose switch is off', () => {
    const settings = { ...DEFAULT_GRAPH_SETTINGS, autoExtendTime: false, autoExtendTemp: false, autoExtendRor: false };
    expect(extendAxes(settings, { elapsed: 2000, lastSampleTime: 2000, bt: 400, et: 75, btRor: 90, etRor: -40 })).toBe(settings);
  });
});
