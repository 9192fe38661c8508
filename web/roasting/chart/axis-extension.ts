// Widening the chart's axes as the roast outgrows them. Pure: the caller decides when it applies (recording,
// monitoring or connected) and keeps the result as the current settings.
import type { GraphSettings } from './graph-settings';

export interface AxisReading {
  elapsed: number;
  // Time of the newest curve sample, when there is one.
  lastSampleTime: number | null;
  bt: number;
  et: number;
  btRor: number;
  etRor: number;
}

// The stored step in seconds, rounded up to whole minutes, at least one.
export const timeExtensionStep = (stepSeconds: number) => 60 * Math.max(1, Math.ceil(stepSeconds / 60));

const finite = (values: number[]) => values.filter((v) => Number.isFinite(v));

// Returns `settings` itself when nothing changes, so callers can compare by identity.
export function extendAxes(settings: GraphSettings, reading: AxisReading): GraphSettings {
  let next = settings;
  const change = (patch: Partial<GraphSettings>) => {
    next = { ...next, ...patch };
  };

  if (settings.autoExtendTime) {
    const e = Math.max(...finite([reading.elapsed, reading.lastSampleTime ?? Number.NEGATIVE_INFINITY]));
    // Steps of whole minutes, with the new end at least a minute past the sample that came near it.
    if (Number.isFinite(e) && e >= next.maxTime - 30) {
      const step = timeExtensionStep(settings.autoExtendTimeStep);
      change({ maxTime: Math.max(next.maxTime + step * Math.ceil((e + 60 - next.maxTime) / step), next.maxTime + step) });
    }
  }

  const temps = finite([reading.bt, reading.et]);
  if (settings.autoExtendTemp && temps.length > 0) {
    const s = settings.autoExtendTempStep;
    const high = Math.max(...temps);
    const low = Math.min(...temps);
    if (high > 0 && high > next.maxTemp - 20) change({ maxTemp: Math.max(Math.ceil((high + 30) / s) * s, next.maxTemp + s) });
    if (low > 0 && low < next.minTemp + 10 && next.minTemp > -50) change({ minTemp: Math.max(-50, next.minTemp - s) });
  }

  const rates = finite([reading.btRor, reading.etRor]);
  if (settings.autoExtendRor && rates.length > 0) {
    const r = settings.autoExtendRorStep;
    if (Math.max(...rates) > next.maxRor - 5) change({ maxRor: next.maxRor + r });
    if (Math.min(...rates) < next.minRor + 5) change({ minRor: next.minRor - r });
  }
  return next;
}
