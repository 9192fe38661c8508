// The guards every screen puts between a data source and what it shows or records: temperature spikes,
// implausible rates of rise, and control values a glitching controller reports.

const MAX_TEMPERATURE = 300;
const MAX_STEP_PER_SECOND = 15;
const MAX_STEP = 80;

export function rejectTempSpike(previous: number, next: number, seconds: number): number {
  if (!Number.isFinite(next)) return previous;
  if (previous > 0 && (next <= 0 || next > MAX_TEMPERATURE)) return previous;
  if (previous <= 0 || !(seconds > 0)) return next;
  const step = Math.min(MAX_STEP_PER_SECOND * seconds, MAX_STEP);
  if (Math.abs(next - previous) <= step) return next;
  return next > previous ? previous + step : previous - step;
}

export function clampDisplayRor(ror: number): number {
  if (!Number.isFinite(ror)) return 0;
  return Math.min(120, Math.max(-60, ror));
}

export function rejectImplausibleControlValue(previous: number | null | undefined, next: number | null | undefined) {
  if (next === null || next === undefined || !Number.isFinite(next) || next < 0) return previous;
  return next;
}
