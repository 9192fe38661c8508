// The labels and colours of roast events, and the labels the chart menu builds for notes and control changes.
import type { RoastEvent } from '../types';

export const EVENT_LABELS = {
  CHARGE: 'Charge',
  TURNING_POINT: 'Turning Point',
  DRY_END: 'Dry End',
  FIRST_CRACK: 'First Crack',
  SECOND_CRACK: 'Second Crack',
  DROP: 'Drop',
  END: 'End',
} as const;

export const EVENT_COLORS: Readonly<Record<string, string>> = {
  [EVENT_LABELS.CHARGE]: '#22c55e',
  [EVENT_LABELS.TURNING_POINT]: '#14b8a6',
  [EVENT_LABELS.DRY_END]: '#eab308',
  [EVENT_LABELS.FIRST_CRACK]: '#f59e0b',
  [EVENT_LABELS.SECOND_CRACK]: '#EF5B54',
  [EVENT_LABELS.DROP]: '#8b5cf6',
  [EVENT_LABELS.END]: '#6b7280',
};

// The chart menu's Charge is drawn in a different green from the command's.
export const CHART_MENU_CHARGE_COLOR = '#10b981';
export const NOTE_COLOR = '#6b7280';
export const NOTE_PREFIX = '📝 ';

export type ControlKind = 'Power' | 'Airflow' | 'Drum';

const CONTROL_COLORS: Record<ControlKind, string> = { Power: '#EF5B54', Airflow: '#3b82f6', Drum: '#10b981' };

export function eventColor(label: string): string {
  return EVENT_COLORS[label] ?? NOTE_COLOR;
}

export function noteEvent(text: string, time: number): RoastEvent {
  return { time, label: NOTE_PREFIX + text, color: NOTE_COLOR };
}

export function controlChangeEvent(kind: ControlKind, value: number, time: number): RoastEvent {
  const amount = Math.trunc(value);
  const unit = kind === 'Drum' ? 'rpm' : '%';
  return { time, label: `${kind} ${amount}${unit}`, color: CONTROL_COLORS[kind], value: amount };
}

// Notes and control changes may repeat; every other label names one moment of the roast.
export function isAppendOnly(label: string): boolean {
  return label.startsWith(NOTE_PREFIX) || /^(Power|Airflow) -?\d+%$|^Drum -?\d+rpm$/.test(label);
}
