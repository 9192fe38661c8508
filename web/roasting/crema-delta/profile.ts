// Learns the "usual range" of Δ (ET rate minus BT rate) over roast time from the user's past roasts, the First
// Crack time model, and the usual First Crack temperature. Each roast is replayed through a fresh engine with
// the default parameters, one push per second, so live and learned Δ come from the same pipeline.
import type { RoastEvent } from '../types';
import { canonicalEvent } from './canonical-event';
import { DEFAULT_CREMA_DELTA_CONFIG } from './config';
import { CremaDeltaEngine } from './engine';

export interface BandEntry {
  t: number;
  mean: number;
  sd: number;
  n: number;
}

export interface FirstCrackModel {
  n: number;
  meanSec: number;
  sdSec: number;
  slope: number;
  xMean: number;
  residualSec: number;
}

export interface CremaDeltaProfile {
  scope: 'pooled';
  key: string;
  machine: string;
  batchBucket: string;
  batches: number;
  samples: number;
  product: string | null;
  laterSdScale: number;
  firstOfDayBatches: number;
  noiseDeltaCpm: number;
  bucketSec: number;
  band: BandEntry[];
  firstCrack: FirstCrackModel | null;
}

export interface FirstCrackTempStat {
  n: number;
  meanC: number;
  sdC: number;
}

// The columns of a roasting_logs row the profile reads.
export interface ProfileLogRow {
  id: string;
  log_name?: string | null;
  created_at: string;
  updated_at?: string | null;
  machine?: string | null;
  input_amount?: number | null;
  temperature_data?: unknown;
  events?: unknown;
}

export const BUCKET_SEC = 30;
const MIN_BATCHES = 3;
const MIN_POOLED = 200;
const MIN_CURVE_POINTS = 60;
const DELTA_FROM_SEC = 20;

const round = (value: number, decimals: number) => {
  const f = 10 ** decimals;
  return Math.round(value * f) / f;
};

export const mean = (values: readonly number[]) => values.reduce((a, b) => a + b, 0) / values.length;

// Sample standard deviation (divisor max(1, n − 1)).
export function sampleSd(values: readonly number[]): number {
  if (values.length === 0) return NaN;
  const m = mean(values);
  const squares = values.reduce((a, v) => a + (v - m) ** 2, 0);
  return Math.sqrt(squares / Math.max(1, values.length - 1));
}

interface CurvePoint {
  time: number;
  bt: number;
  et: number;
}

const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

function usableCurve(data: unknown): CurvePoint[] {
  if (!Array.isArray(data)) return [];
  const points: CurvePoint[] = [];
  for (const s of data as Array<Partial<CurvePoint> | null>) {
    if (s && isNumber(s.time) && isNumber(s.bt) && isNumber(s.et) && s.time >= 0) {
      points.push({ time: s.time, bt: s.bt, et: s.et });
    }
  }
  return points.sort((a, b) => a.time - b.time);
}

function eventList(data: unknown): RoastEvent[] {
  if (!Array.isArray(data)) return [];
  return (data as Array<Partial<RoastEvent> | null>).filter(
    (e): e is RoastEvent => !!e && typeof e.label === 'string' && isNumber(e.time),
  );
}

// Δ at every whole second from 20 s on, as the live engine would have shown it.
export function replayDeltas(curve: readonly CurvePoint[]): Array<{ s: number; delta: number }> {
  const engine = new CremaDeltaEngine(DEFAULT_CREMA_DELTA_CONFIG);
  const out: Array<{ s: number; delta: number }> = [];
  const last = Math.floor(curve[curve.length - 1].time);
  let j = 0;
  for (let s = 0; s <= last; s++) {
    while (j < curve.length - 1 && curve[j].time < s) j++;
    const sample = curve[j].time >= s ? curve[j] : curve[curve.length - 1];
    engine.push(s * 1000, sample.et, sample.bt);
    const { delta } = engine.compute(s * 1000);
    if (s >= DELTA_FROM_SEC && Number.isFinite(delta)) out.push({ s, delta });
  }
  return out;
}

function firstEventTime(events: readonly RoastEvent[], wanted: string): number | null {
  const event = events.find((e) => canonicalEvent(e.label) === wanted);
  return event ? event.time : null;
}

// The earliest roast of each local calendar date.
function firstOfDayIds(logs: readonly ProfileLogRow[]): Set<string> {
  const earliest = new Map<string, { id: string; at: number }>();
  for (const log of logs) {
    const at = Date.parse(log.created_at);
    if (!Number.isFinite(at)) continue;
    const d = new Date(at);
    const day = `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;
    const known = earliest.get(day);
    if (!known || at < known.at) earliest.set(day, { id: log.id, at });
  }
  return new Set([...earliest.values()].map((e) => e.id));
}

export interface ProfileIdentity {
  key: string;
  machine: string;
  batchBucket: string;
  product: string | null;
}

export function buildProfile(logs: readonly ProfileLogRow[], identity: ProfileIdentity): CremaDeltaProfile | null {
  const firstOfDay = firstOfDayIds(logs);
  const firstMeans: number[] = [];
  const laterMeans: number[] = [];
  const pooled: number[] = [];
  const buckets = new Map<number, number[]>();
  const pairs: Array<{ x: number; y: number }> = [];
  let batches = 0;
  let firstOfDayBatches = 0;

  for (const log of logs) {
    const curve = usableCurve(log.temperature_data);
    if (curve.length < MIN_CURVE_POINTS) continue;
    const deltas = replayDeltas(curve);
    if (deltas.length < MIN_CURVE_POINTS) continue;
    batches++;
    const isFirst = firstOfDay.has(log.id);
    if (isFirst) firstOfDayBatches++;
    const settled = deltas.filter((d) => d.s >= 60).map((d) => d.delta);
    if (settled.length >= 30) (isFirst ? firstMeans : laterMeans).push(mean(settled));
    for (const { s, delta } of deltas) {
      pooled.push(delta);
      const bucket = Math.floor(s / BUCKET_SEC) * BUCKET_SEC;
      const list = buckets.get(bucket);
      if (list) list.push(delta);
      else buckets.set(bucket, [delta]);
    }
    const events = eventList(log.events);
    const d = firstEventTime(events, 'DryEnd');
    const f = firstEventTime(events, 'FirstCrack');
    if (d !== null && f !== null && f > d + 30) {
      const window = deltas.filter((p) => p.s >= d && p.s <= d + 30).map((p) => p.delta);
      if (window.length >= 10) pairs.push({ x: mean(window), y: f });
    }
  }

  if (batches < MIN_BATCHES || pooled.length < MIN_POOLED) return null;
  const band = [...buckets.entries()]
    .sort((a, b) => a[0] - b[0])
    .map(([t, values]) => ({ t, mean: mean(values), sd: sampleSd(values), n: values.length }))
    .filter((entry) => entry.n >= Math.max(10, 0.5 * batches));
  return {
    scope: 'pooled',
    key: identity.key,
    machine: identity.machine,
    batchBucket: identity.batchBucket,
    batches,
    samples: pooled.length,
    product: identity.product,
    laterSdScale: laterSdScale(firstMeans, laterMeans),
    firstOfDayBatches,
    noiseDeltaCpm: noiseLevel(pooled),
    bucketSec: BUCKET_SEC,
    band,
    firstCrack: firstCrackModel(pairs),
  };
}

// Robust noise of Δ from its second differences (white noise: their spread is √6 times the noise's).
export function noiseLevel(values: readonly number[]): number {
  const diffs: number[] = [];
  for (let i = 1; i + 1 < values.length; i++) diffs.push(Math.abs(values[i + 1] - 2 * values[i] + values[i - 1]));
  if (diffs.length < 10) return NaN;
  diffs.sort((a, b) => a - b);
  return round((1.4826 * diffs[Math.floor(diffs.length * 0.5)]) / Math.sqrt(6), 2);
}

function laterSdScale(firstMeans: readonly number[], laterMeans: readonly number[]): number {
  if (firstMeans.length < 8 || laterMeans.length < 8) return 1;
  const first = sampleSd(firstMeans);
  if (!(first > 1e-6)) return 1;
  return round(Math.min(2, Math.max(1, sampleSd(laterMeans) / first)), 2);
}

export function firstCrackModel(pairs: ReadonlyArray<{ x: number; y: number }>): FirstCrackModel | null {
  if (pairs.length < 10) return null;
  const xMean = mean(pairs.map((p) => p.x));
  const yMean = mean(pairs.map((p) => p.y));
  let sxy = 0;
  let sxx = 0;
  for (const { x, y } of pairs) {
    sxy += (x - xMean) * (y - yMean);
    sxx += (x - xMean) ** 2;
  }
  const slope = sxx <= 1e-9 ? 0 : sxy / sxx;
  const residual = mean(pairs.map(({ x, y }) => Math.abs(y - (yMean + slope * (x - xMean)))));
  return {
    n: pairs.length,
    meanSec: round(yMean, 1),
    sdSec: round(sampleSd(pairs.map((p) => p.y)), 1),
    slope: round(slope, 3),
    xMean: round(xMean, 3),
    residualSec: round(residual, 1),
  };
}

const FIRST_CRACK_LABEL = /first\s*crack|1\s*crack|1차/i;

export function firstCrackTempStat(logs: readonly ProfileLogRow[]): FirstCrackTempStat | null {
  const means: number[] = [];
  for (const log of logs) {
    const event = eventList(log.events).find((e) => FIRST_CRACK_LABEL.test(e.label));
    if (!event) continue;
    const near = usableCurveAnyTime(log.temperature_data).filter((s) => Math.abs(s.time - event.time) <= 3);
    if (near.length > 0) means.push(mean(near.map((s) => s.bt)));
  }
  if (means.length < 8) return null;
  return { n: means.length, meanC: round(mean(means), 1), sdC: round(sampleSd(means), 2) };
}

function usableCurveAnyTime(data: unknown): Array<{ time: number; bt: number }> {
  if (!Array.isArray(data)) return [];
  const points: Array<{ time: number; bt: number }> = [];
  for (const s of data as Array<{ time?: unknown; bt?: unknown } | null>) {
    if (s && isNumber(s.time) && isNumber(s.bt)) points.push({ time: s.time, bt: s.bt });
  }
  return points;
}

const T_TABLE: ReadonlyArray<[number, number]> = [
  [1, 12.71], [2, 4.3], [3, 3.18], [4, 2.78], [5, 2.57], [6, 2.45], [7, 2.36], [8, 2.31],
  [9, 2.26], [10, 2.23], [12, 2.18], [15, 2.13], [20, 2.09], [25, 2.06], [30, 2.04],
];

// Two-sided 95 % Student t for the band width, from the batch count.
export function criticalValue(batches: number): number {
  const df = Math.max(1, Math.floor(batches) - 1);
  let value = 12.71;
  for (const [listed, t] of T_TABLE) if (listed <= df) value = t;
  return value;
}
