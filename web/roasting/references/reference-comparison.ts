// How far the roast's BT runs from the reference roast's at the same roast time.
import type { RoastSample } from '../types';

export const COMPARE_WINDOW_S = 15;
export const ON_TRACK_BAND = 3;

export type ComparisonTone = 'onTrack' | 'above' | 'below';

export interface ReferenceComparison {
  // BT − reference BT, whole degrees.
  difference: number;
  tone: ComparisonTone;
}

export const COMPARISON_COLORS: Readonly<Record<ComparisonTone, string>> = {
  onTrack: '#16a34a',
  above: '#dc2626',
  below: '#2563eb',
};

// The reference curve is in time order; the search is binary so a one-hour reference costs the same per tick.
function nearestAtOrAfterCharge(curve: readonly RoastSample[], time: number): RoastSample | null {
  let lo = 0;
  let hi = curve.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (curve[mid].time < time) lo = mid + 1;
    else hi = mid;
  }
  let best: RoastSample | null = null;
  for (const i of [lo - 1, lo]) {
    const sample = curve[i];
    if (!sample || sample.time < 0 || !Number.isFinite(sample.bt)) continue;
    if (!best || Math.abs(sample.time - time) < Math.abs(best.time - time)) best = sample;
  }
  return best;
}

export function compareWithReference(curve: readonly RoastSample[], elapsed: number, bt: number): ReferenceComparison | null {
  if (!Number.isFinite(bt)) return null;
  const sample = nearestAtOrAfterCharge(curve, elapsed);
  if (!sample || Math.abs(sample.time - elapsed) > COMPARE_WINDOW_S) return null;
  const difference = Math.round(bt - sample.bt);
  const tone = Math.abs(difference) <= ON_TRACK_BAND ? 'onTrack' : difference > 0 ? 'above' : 'below';
  return { difference, tone };
}

export const signedDegrees = (difference: number) => `${difference > 0 ? '+' : ''}${difference}°C`;
