// Reading the live roast against the learned profile: where Δ stands in the usual range, how long it has been
// outside, the band to draw, the First Crack estimate and the suggested First Crack temperature.
import { criticalValue, mean, type BandEntry, type CremaDeltaProfile, type FirstCrackTempStat } from './profile';

export type BandState = 'normal' | 'accumulation' | 'reaccel';

export interface LiveDeltaPoint {
  x: number;
  delta: number;
}

// laterSdScale for roasts after the day's first; 1 for the first one and while that is unknown.
export function spreadFactor(profile: CremaDeltaProfile, firstOfDay: boolean | null): number {
  return firstOfDay === false ? profile.laterSdScale : 1;
}

function spreadOf(entry: BandEntry, profile: CremaDeltaProfile, factor: number): number {
  const noise = Number.isFinite(profile.noiseDeltaCpm) ? profile.noiseDeltaCpm : 0.5;
  return Math.max(entry.sd, noise, 0.5) * factor;
}

export interface BandReading {
  state: BandState;
  expected: number;
  z: number;
}

export function evaluateBand(
  profile: CremaDeltaProfile,
  delta: number,
  elapsed: number,
  firstOfDay: boolean | null,
): BandReading | null {
  if (!Number.isFinite(delta)) return null;
  const bucket = Math.floor(elapsed / profile.bucketSec) * profile.bucketSec;
  const entry = profile.band.find((b) => b.t === bucket);
  if (!entry) return null;
  const z = (delta - entry.mean) / spreadOf(entry, profile, spreadFactor(profile, firstOfDay));
  const c = criticalValue(profile.batches);
  const state: BandState = Math.abs(z) < c ? 'normal' : z >= c ? 'accumulation' : 'reaccel';
  return { state, expected: entry.mean, z };
}

export const BAND_NOTICE_AFTER_SEC = 30;

export interface BandNotice {
  key: 'cremaDelta.bandAbove' | 'cremaDelta.bandBelow';
  detail: { expected: string; now: string; sec: number };
}

// Remembers when the band state left "normal"; a notice only after 30 s away.
export class BandDeparture {
  private awaySince: number | null = null;

  reset(): void {
    this.awaySince = null;
  }

  update(reading: BandReading | null, delta: number, elapsed: number): BandNotice | null {
    if (!reading || reading.state === 'normal') {
      this.awaySince = null;
      return null;
    }
    if (this.awaySince === null) this.awaySince = elapsed;
    const sec = elapsed - this.awaySince;
    if (sec < BAND_NOTICE_AFTER_SEC) return null;
    return {
      key: reading.state === 'accumulation' ? 'cremaDelta.bandAbove' : 'cremaDelta.bandBelow',
      detail: { expected: reading.expected.toFixed(1), now: delta.toFixed(1), sec },
    };
  }
}

export interface BandPoint {
  x: number;
  upper: number;
  lower: number;
}

const twoDecimals = (v: number) => Math.round(v * 100) / 100;

export function bandPoints(profile: CremaDeltaProfile, elapsed: number, firstOfDay: boolean | null): BandPoint[] {
  if (profile.band.length < 3) return [];
  const c = criticalValue(profile.batches);
  const factor = spreadFactor(profile, firstOfDay);
  const points: BandPoint[] = [];
  for (const entry of profile.band) {
    const x = entry.t + profile.bucketSec / 2;
    if (x > elapsed + 30) break;
    const spread = spreadOf(entry, profile, factor);
    points.push({ x, upper: twoDecimals(entry.mean + c * spread), lower: twoDecimals(entry.mean - c * spread) });
  }
  return points.length < 3 ? [] : points;
}

// The band's own y axis: centred on the band, wide enough for the live Δ, three half-ranges each way.
export function bandAxis(
  points: readonly BandPoint[],
  live: readonly LiveDeltaPoint[],
): { min: number; max: number } | null {
  if (points.length === 0) return null;
  const low = Math.min(...points.map((p) => p.lower));
  const high = Math.max(...points.map((p) => p.upper));
  const centre = (low + high) / 2;
  let half = Math.max(high - centre, centre - low, 0.5);
  for (const p of live) half = Math.max(half, Math.abs(p.delta - centre));
  return { min: centre - 3 * half, max: centre + 3 * half };
}

// One Δ point per elapsed whole second while recording after Charge.
export class LiveDeltaSeries {
  private points: LiveDeltaPoint[] = [];

  add(elapsedSec: number, delta: number): boolean {
    const x = Math.floor(elapsedSec);
    if (!Number.isFinite(delta) || x < 0) return false;
    if (this.points.length > 0 && this.points[this.points.length - 1].x === x) return false;
    this.points.push({ x, delta });
    return true;
  }

  clear(): void {
    this.points = [];
  }

  list(): readonly LiveDeltaPoint[] {
    return this.points;
  }
}

// Δ of the points with from ≤ x ≤ to; the series is ordered by x, so only the window is visited.
function pointsBetween(live: readonly LiveDeltaPoint[], from: number, to: number): number[] {
  let lo = 0;
  let hi = live.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (live[mid].x < from) lo = mid + 1;
    else hi = mid;
  }
  const values: number[] = [];
  for (let i = lo; i < live.length && live[i].x <= to; i++) values.push(live[i].delta);
  return values;
}

export interface FirstCrackEstimate {
  seconds: number;
  marginSec: number;
}

export function firstCrackEstimate(
  profile: CremaDeltaProfile | null,
  dryEndTime: number | null,
  live: readonly LiveDeltaPoint[],
  elapsed: number,
): FirstCrackEstimate | null {
  const model = profile?.firstCrack;
  if (!model) return null;
  let windowMean = NaN;
  if (dryEndTime !== null && elapsed >= dryEndTime + 30) {
    const window = pointsBetween(live, dryEndTime, dryEndTime + 30);
    if (window.length >= 10) windowMean = mean(window);
  }
  const estimate =
    Number.isFinite(windowMean) && model.slope !== 0
      ? {
          seconds: Math.round(model.meanSec + model.slope * (windowMean - model.xMean)),
          marginSec: Math.max(5, Math.round(model.residualSec)),
        }
      : { seconds: model.meanSec, marginSec: Math.max(5, Math.round(model.sdSec)) };
  return estimate.seconds > elapsed ? estimate : null;
}

// A usual First Crack temperature worth offering: at least 3 °C away from the current setting.
export function firstCrackTempSuggestion(
  stat: FirstCrackTempStat | null,
  firstCrackTemp: number,
): { key: 'autoDetect.fcTempSuggest'; n: number; temp: number } | null {
  if (!stat || Math.abs(stat.meanC - firstCrackTemp) < 3) return null;
  return { key: 'autoDetect.fcTempSuggest', n: stat.n, temp: Math.round(stat.meanC) };
}
