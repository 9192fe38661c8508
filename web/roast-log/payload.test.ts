import { describe, expect, it } from 'vitest';
import type { RoastSample } from '../roasting/types';
import { buildPayload, normalizePayload, SAVE_PAYLOAD_COLUMNS, type PayloadParts } from './payload';

const sample = (time: number, bt: number): RoastSample => ({
  time, bt, et: bt + 20, btRor: 10, etRor: 5, power: null, airflow: null, drumSpeed: null, gas: null, timestamp: '2024-06-15T05:30:00.000Z',
});

describe('normalizePayload', () => {
  it.each([
    ['first crack 0 becomes null', { first_crack_time: 0 }, { first_crack_time: null }],
    ['first crack rounds', { first_crack_time: 431.6 }, { first_crack_time: 432 }],
    ['first crack text that is no number', { first_crack_time: 'soon' }, { first_crack_time: null }],
    ['empty identifiers become null', { bean_id: '', coffee_id: '', green_bean_lot_id: '', client_uuid: '' },
      { bean_id: null, coffee_id: null, green_bean_lot_id: null, client_uuid: null }],
    ['elapsed time rounds, and is 0 when not numeric', { elapsed_time: 'n/a', input_temp: 199.5, output_temp: undefined },
      { elapsed_time: 0, input_temp: 200, output_temp: 0 }],
    ['elapsed time as numeric text', { elapsed_time: '612.4' }, { elapsed_time: 612 }],
    ['manual entry and hidden only when exactly true', { is_manual_entry: 'true', is_hidden: 1 },
      { is_manual_entry: false, is_hidden: false }],
    ['missing texts and arrays are empty', {}, { notes: '', machine: '', events: [], temperature_data: [], machine_config: null }],
    ['amounts keep two decimals', { input_amount: 1000.006, output_amount: null }, { input_amount: 1000.01, output_amount: null }],
  ])('%s', (_name, raw, expected) => {
    expect(normalizePayload(raw)).toMatchObject(expected);
  });

  it('keeps exactly the saved columns, dropping anything else a queued entry carries', () => {
    const payload = normalizePayload({ log_name: 'x', bbp_data: { durationSec: 60 }, id: 'old', created_at: 'then' });
    expect(Object.keys(payload).sort()).toEqual([...SAVE_PAYLOAD_COLUMNS].sort());
  });
});

describe('buildPayload', () => {
  const parts: PayloadParts = {
    userId: 'u1', logName: 'Kenya', beanName: 'Kenya AA', beanId: null, coffeeId: 'c1', lotId: '', inputGrams: 1000,
    outputGrams: 850, notes: '', events: [{ time: 0, label: 'Charge', color: '#ff0000' }],
    curve: [sample(0, 200.4), sample(1, 95.6), sample(600, 210.5)], elapsedSeconds: 600.4, manualEntry: true,
    firstCrackTime: 0, profile: null, machineId: 'machine-7', clientUuid: 'uuid-1',
  };

  it('takes temperatures from the first and last samples and names the machine by its id without a profile', () => {
    expect(buildPayload(parts)).toMatchObject({
      input_temp: 200, output_temp: 211, elapsed_time: 600, first_crack_time: null, machine: 'machine-7',
      machine_config: null, green_bean_lot_id: null, is_manual_entry: true, is_hidden: false, client_uuid: 'uuid-1',
    });
  });

  it('snapshots the profile with missing flags false and units empty', () => {
    const payload = buildPayload({ ...parts, profile: { name: 'Stronghold S7', btEnabled: true, btUnit: '°C' } });
    expect(payload.machine).toBe('Stronghold S7');
    expect(payload.machine_config).toEqual({
      name: 'Stronghold S7', btEnabled: true, btUnit: '°C', etEnabled: false, etUnit: '', airEnabled: false, airUnit: '',
      drumEnabled: false, drumUnit: '', gasEnabled: false, gasUnit: '',
    });
  });

  it('copies the curve and events so later changes on screen do not reach the payload', () => {
    const events = [{ time: 5, label: 'Charge', color: '#ff0000' }];
    const payload = buildPayload({ ...parts, events });
    events[0].time = 99;
    expect(payload.events[0].time).toBe(5);
  });

  it('has no temperatures without a curve', () => {
    expect(buildPayload({ ...parts, curve: [] })).toMatchObject({ input_temp: 0, output_temp: 0, temperature_data: [] });
  });
});
