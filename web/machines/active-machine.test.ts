// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  forgetActiveMachine,
  loadLastSerialSetup,
  preselectedMachineId,
  rememberActiveMachine,
  saveLastSerialSetup,
  toggleActiveMachine,
} from './active-machine';

const stored = () => [localStorage.getItem('activeRoasterId'), localStorage.getItem('liveMonitorMachineId')];

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe('the selected machine', () => {
  it('is remembered under both keys and cleared by selecting it again', () => {
    expect(toggleActiveMachine(null, 'm1')).toBe('m1');
    expect(stored()).toEqual(['m1', 'm1']);
    expect(toggleActiveMachine('m1', 'm2')).toBe('m2');
    expect(stored()).toEqual(['m2', 'm2']);
    expect(toggleActiveMachine('m2', 'm2')).toBeNull();
    expect(stored()).toEqual([null, null]);
  });

  it.each([
    ['the first key', 'm1', 'm2', 'm1'],
    ['the second key when the first is empty', null, 'm2', 'm2'],
    ['nothing for a machine that is not the user\'s', 'other', null, null],
    ['nothing when nothing is stored', null, null, null],
  ])('preselects %s', (_, active, live, expected) => {
    if (active) localStorage.setItem('activeRoasterId', active);
    if (live) localStorage.setItem('liveMonitorMachineId', live);
    expect(preselectedMachineId(['m1', 'm2'])).toBe(expected);
  });

  it('does not break when the storage refuses', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => rememberActiveMachine('m1')).not.toThrow();
    expect(stored()).toEqual([null, null]);
    forgetActiveMachine();
  });
});

describe('the last serial setup', () => {
  it('round-trips and rejects what is not a setup', () => {
    const setup = { baudRate: 19200, stopBits: 1, parity: 'none' as const, samplingInterval: 1000 };
    saveLastSerialSetup(setup);
    expect(JSON.parse(localStorage.getItem('roasterConfig')!)).toEqual(setup);
    expect(loadLastSerialSetup()).toEqual(setup);
    localStorage.setItem('roasterConfig', '{broken');
    expect(loadLastSerialSetup()).toBeNull();
    localStorage.setItem('roasterConfig', '{"port":"COM1"}');
    expect(loadLastSerialSetup()).toBeNull();
  });
});
