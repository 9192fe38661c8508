// The roaster's gas, airflow and drum controls as the device tab shows them: ranges from the profile with the
// screen's defaults, clamping of typed values, and the fill of the value bars.
import type { StoredMachine } from '../../machines/machine-record';

export type ControlName = 'gas' | 'airflow' | 'drumSpeed';

export interface ControlRange {
  min: number;
  max: number;
  unit: string;
}

export type ControlRanges = Record<ControlName, ControlRange>;

const SETTINGS_OF = { gas: 'gas_settings', airflow: 'air_settings', drumSpeed: 'drum_settings' } as const;
const UNIT_OF = { gas: 'gas_unit', airflow: 'air_unit', drumSpeed: 'drum_unit' } as const;

// Sliders and bars use a narrower drum default than the one the roaster accepts.
export function controlRanges(row: StoredMachine | null, use: 'accept' | 'display'): ControlRanges {
  const drum = use === 'accept' ? { min: 35, max: 55 } : { min: 36, max: 51 };
  const defaults: ControlRanges = {
    gas: { min: 0, max: 100, unit: '%' },
    airflow: { min: 80, max: 150, unit: row?.air_unit || 'Pa' },
    drumSpeed: { ...drum, unit: row?.drum_unit || 'Hz' },
  };
  if (!row) return defaults;
  for (const name of ['gas', 'airflow', 'drumSpeed'] as const) {
    const s = row[SETTINGS_OF[name]];
    const min = Number(s?.min);
    const max = Number(s?.max);
    if (s && s.min != null && s.max != null && Number.isFinite(min) && Number.isFinite(max) && min < max) {
      defaults[name] = { ...defaults[name], min, max };
    }
    if (name === 'gas' && row[UNIT_OF.gas]) defaults.gas.unit = row.gas_unit!;
  }
  return defaults;
}

// A typed value inside the range, or null when the text is no number (the field keeps its value).
export function clampControl(text: string | number, range: ControlRange): number | null {
  const value = typeof text === 'number' ? text : text.trim() === '' ? NaN : Number(text);
  if (!Number.isFinite(value)) return null;
  return Math.min(range.max, Math.max(range.min, value));
}

export function barFill(value: number | null, range: { min: number; max: number }): number {
  if (value === null || !Number.isFinite(value) || range.max <= range.min) return 0;
  return Math.min(1, Math.max(0, (value - range.min) / (range.max - range.min)));
}

// Whether the device tab offers the controls at all.
export function controlsOffered(row: StoredMachine | null, simulating: boolean): boolean {
  if (simulating || row?.preset === 'simulation') return true;
  return Boolean(row?.gas_enabled && row?.air_enabled && row?.drum_enabled);
}
