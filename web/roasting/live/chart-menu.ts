// The chart menu's time: where the user clicked, kept on the time axis and never after the roast's present.
export function chartMenuTime(clicked: number, axis: { minTime: number; maxTime: number }, elapsedSeconds: number): number {
  const onAxis = Math.min(axis.maxTime, Math.max(axis.minTime, clicked));
  return Math.round(Math.min(onAxis, elapsedSeconds));
}

// The menu opens only on a recording roast fed by a connected source.
export function chartMenuOpens(view: { roasting: boolean; connected: boolean }): boolean {
  return view.roasting && view.connected;
}

export const CONTROL_CHANGE_LIMITS = { Power: 100, Airflow: 100, Drum: 120 } as const;

// The integer a control-change field holds, or null when it is empty or outside 0..limit.
export function controlChangeValue(text: string, limit: number): number | null {
  if (text.trim() === '') return null;
  const value = Number(text);
  if (!Number.isFinite(value) || value < 0 || value > limit) return null;
  return Math.round(value);
}
