// The chart menu's time: where the user clicked, kept on the time axis and never after the roast's present.
export function chartMenuTime(clicked: number, axis: { minTime: number; maxTime: number }, elapsedSeconds: number): number {
  const onAxis = Math.min(axis.maxTime, Math.max(axis.minTime, clicked));
  return Math.round(Math.min(onAxis, elapsedSeconds));
}

// The menu opens only on a recording roast fed by a connected source.
export function chartMenuOpens(view: { roasting: boolean; connected: boolean }): boolean {
  return view.roasting && view.connected;
}

import type { ControlKind } from '../events/event-labels';

export const CONTROL_CHANGE_LIMITS = { Power: 100, Airflow: 100, Drum: 120 } as const;

// The integer a control-change field holds, or null when it is empty or outside 0..limit.
export function controlChangeValue(text: string, limit: number): number | null {
  if (text.trim() === '') return null;
  const value = Number(text);
  if (!Number.isFinite(value) || value < 0 || value > limit) return null;
  return Math.round(value);
}

export interface ControlChange {
  // The control-change events to append, in field order.
  events: { kind: ControlKind; value: number }[];
  // What the screen shows from now on (and so what the next samples carry), for roasters that report no controls.
  displayed: { gas?: number; airflow?: number; drumSpeed?: number };
  // The simulation's and the device tab's setpoints.
  setpoints: { gas?: number; airflow?: number; drum?: number };
}

// The menu's three fields read together; null when none holds a usable value.
export function controlChange(fields: Record<ControlKind, string>): ControlChange | null {
  const change: ControlChange = { events: [], displayed: {}, setpoints: {} };
  for (const kind of ['Power', 'Airflow', 'Drum'] as const) {
    const value = controlChangeValue(fields[kind], CONTROL_CHANGE_LIMITS[kind]);
    if (value === null) continue;
    change.events.push({ kind, value });
    if (kind === 'Power') change.displayed.gas = change.setpoints.gas = value;
    else if (kind === 'Airflow') change.displayed.airflow = change.setpoints.airflow = value;
    else {
      change.displayed.drumSpeed = value;
      change.setpoints.drum = value;
    }
  }
  return change.events.length > 0 ? change : null;
}
