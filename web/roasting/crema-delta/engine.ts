// The cremaDelta signal pipeline: despike each channel with a moving median, smooth it with a time-constant
// EMA, take the rates by regression, and read the energy state from them. It only reads; it never steers.
import { DEFAULT_CREMA_DELTA_CONFIG, type CremaDeltaConfig } from './config';
import { intensityColor, STALL_COLOR } from './intensity-color';
import { TimeWindow } from './time-window';

export type CremaDeltaStatus = 'normal' | 'accumulation' | 'reaccel' | 'stall';

export interface CremaDeltaResult {
  etr: number;
  btr: number;
  // Intensity: the larger of the two rates.
  p: number;
  delta: number;
  driver: 'ET' | 'BT';
  status: CremaDeltaStatus;
  color: string;
  sinceSec: number;
}

interface RawEntry {
  t: number;
  et: number;
  bt: number;
}

interface Point {
  t: number;
  v: number;
}

const HORIZON_MS = 120_000;

export class CremaDeltaEngine {
  private config: CremaDeltaConfig;
  private readonly raw = new TimeWindow<RawEntry>();
  private readonly etDespiked = new TimeWindow<Point>();
  private readonly btDespiked = new TimeWindow<Point>();
  private readonly etSmooth = new TimeWindow<Point>();
  private readonly btSmooth = new TimeWindow<Point>();
  private etEma = NaN;
  private btEma = NaN;
  private lastEmaT: number | null = null;
  private nonNormalSince: number | null = null;
  private maxBtrSeen = -Infinity;

  constructor(config: CremaDeltaConfig = DEFAULT_CREMA_DELTA_CONFIG) {
    this.config = { ...config };
  }

  setConfig(config: CremaDeltaConfig): void {
    this.config = { ...config };
  }

  reset(): void {
    for (const series of [this.raw, this.etDespiked, this.btDespiked, this.etSmooth, this.btSmooth]) series.clear();
    this.etEma = NaN;
    this.btEma = NaN;
    this.lastEmaT = null;
    this.nonNormalSince = null;
    this.maxBtrSeen = -Infinity;
  }

  push(t: number, et: number, bt: number): void {
    if (!Number.isFinite(et) || !Number.isFinite(bt)) return;
    this.raw.push({ t, et, bt });
    const since = t - this.config.despikeWinSec * 1000;
    const etMedian = this.windowMedian(since, (e) => e.et);
    const btMedian = this.windowMedian(since, (e) => e.bt);
    this.etDespiked.push({ t, v: etMedian });
    this.btDespiked.push({ t, v: btMedian });

    const dt = this.lastEmaT === null ? 0 : (t - this.lastEmaT) / 1000;
    this.lastEmaT = t;
    const alpha = 1 - Math.exp(-Math.max(0, dt) / Math.max(0.001, this.config.smoothTauSec));
    this.etEma = ema(this.etEma, etMedian, alpha);
    this.btEma = ema(this.btEma, btMedian, alpha);
    this.etSmooth.push({ t, v: this.etEma });
    this.btSmooth.push({ t, v: this.btEma });

    const oldest = t - HORIZON_MS;
    for (const series of [this.raw, this.etDespiked, this.btDespiked, this.etSmooth, this.btSmooth]) {
      series.dropBefore(oldest);
    }
  }

  compute(t: number): CremaDeltaResult {
    const c = this.config;
    const etr = this.rate(this.etSmooth, t);
    const btr = this.rate(this.btSmooth, t);
    const p = Math.max(etr, btr);
    const delta = etr - btr;
    const driver = etr >= btr ? 'ET' : 'BT';
    this.maxBtrSeen = Math.max(this.maxBtrSeen, btr);
    const flatAfterPeak =
      this.maxBtrSeen >= 2 * c.deadbandCpm && btr <= this.maxBtrSeen - Math.max(c.thetaFlatCpm, 1);
    let status: CremaDeltaStatus;
    if (flatAfterPeak && Math.abs(btr) <= c.thetaFlatCpm && etr <= c.etStallCeilCpm) status = 'stall';
    else if (p <= c.deadbandCpm) status = 'normal';
    else status = driver === 'ET' ? 'accumulation' : 'reaccel';

    if (status === 'normal') this.nonNormalSince = null;
    else if (this.nonNormalSince === null) this.nonNormalSince = t;
    const sinceSec = this.nonNormalSince === null ? 0 : Math.floor((t - this.nonNormalSince) / 1000);
    const color = status === 'stall' ? STALL_COLOR : intensityColor(p, c.colorStopsCpm);
    return { etr, btr, p, delta, driver, status, color, sinceSec };
  }

  // Median of the raw values since `since`, scanning back from the newest entry.
  private windowMedian(since: number, pick: (e: RawEntry) => number): number {
    const values: number[] = [];
    for (let i = 0; i < this.raw.length; i++) {
      const entry = this.raw.fromNewest(i);
      if (entry.t < since) break;
      values.push(pick(entry));
    }
    values.sort((a, b) => a - b);
    const mid = values.length >> 1;
    return values.length % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
  }

  // Least-squares slope of the series over the regression window, per minute.
  private rate(series: TimeWindow<Point>, t: number): number {
    const since = t - this.config.rorWinSec * 1000;
    let n = 0;
    let sx = 0;
    let sy = 0;
    let sxy = 0;
    let sxx = 0;
    for (let i = 0; i < series.length; i++) {
      const point = series.fromNewest(i);
      if (point.t < since) break;
      const x = (point.t - t) / 1000;
      n++;
      sx += x;
      sy += point.v;
      sxy += x * point.v;
      sxx += x * x;
    }
    const denominator = n * sxx - sx * sx;
    if (n < 2 || Math.abs(denominator) < 1e-9) return 0;
    return ((n * sxy - sx * sy) / denominator) * 60;
  }
}

function ema(previous: number, value: number, alpha: number): number {
  if (!Number.isFinite(value)) return previous;
  if (!Number.isFinite(previous)) return value;
  return previous + alpha * (value - previous);
}
