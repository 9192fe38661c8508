// The ranges control values are clamped into before they go to the bridge.
import type { BridgeControl } from './bridge-messages';

export interface ControlRange {
  min: number;
  max: number;
}

export type ControlRanges = Record<BridgeControl, ControlRange>;

export const DEFAULT_CONTROL_RANGES: Readonly<ControlRanges> = Object.freeze({
  gas: Object.freeze({ min: 0, max: 100 }),
  airflow: Object.freeze({ min: 80, max: 150 }),
  drumSpeed: Object.freeze({ min: 35, max: 55 }),
});

export const BRIDGE_CONTROLS: readonly BridgeControl[] = ['gas', 'airflow', 'drumSpeed'];

export function defaultControlRanges(): ControlRanges {
  return { gas: { ...DEFAULT_CONTROL_RANGES.gas }, airflow: { ...DEFAULT_CONTROL_RANGES.airflow }, drumSpeed: { ...DEFAULT_CONTROL_RANGES.drumSpeed } };
}

const isNumber = (v: unknown): v is number => typeof v === 'number' && !Number.isNaN(v);

// Only ranges with numeric bounds in order replace the current ones.
export function mergeControlRanges(current: ControlRanges, given: Partial<Record<BridgeControl, Partial<ControlRange>>>): ControlRanges {
  const next = { ...current };
  for (const control of BRIDGE_CONTROLS) {
    const range = given[control];
    if (range && isNumber(range.min) && isNumber(range.max) && range.min <= range.max) {
      next[control] = { min: range.min, max: range.max };
    }
  }
  return next;
}

export function clampControl(ranges: ControlRanges, control: BridgeControl, value: number): number {
  const { min, max } = ranges[control];
  return Math.min(max, Math.max(min, value));
}
