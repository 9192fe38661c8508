// Rate-of-rise arithmetic shared by the tick and the pre-roast history: the look-back search, the smoothing
// window and the trend. The look-back is a binary search, so a tick costs the same on a one-hour curve as on a
// short one.
import type { RorTrend } from '../types';

// Index of the last entry whose time is at or before `limit`, or -1. `times` must not decrease.
export function lastAtOrBefore(length: number, timeAt: (index: number) => number, limit: number): number {
  let low = 0;
  let high = length;
  while (low < high) {
    const mid = (low + high) >>> 1;
    if (timeAt(mid) <= limit) low = mid + 1;
    else high = mid;
  }
  return low - 1;
}

export function ratePerMinute(now: number, before: number, seconds: number): number {
  return ((now - before) / seconds) * 60;
}

// The mean of the last `size` values pushed.
export class SmoothingWindow {
  private values: number[] = [];

  constructor(public size: number) {}

  push(value: number): number {
    this.values.push(value);
    while (this.values.length > Math.max(1, this.size)) this.values.shift();
    return this.values.reduce((sum, v) => sum + v, 0) / this.values.length;
  }

  clear(): void {
    this.values = [];
  }
}

export interface TrendState {
  trend: RorTrend;
  duration: number;
}

export const STABLE: TrendState = { trend: 'stable', duration: 0 };

export function nextTrend(state: TrendState, ror: number, previousRor: number, step: number): TrendState {
  const difference = ror - previousRor;
  if (difference === 0) return { trend: state.trend, duration: state.duration + step };
  const direction: RorTrend = difference > 0 ? 'rising' : 'falling';
  return { trend: direction, duration: direction === state.trend ? state.duration + step : step };
}
