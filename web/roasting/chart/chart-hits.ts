// What a click on the chart means: an event line, a chip, or a time for the chart menu.
import type { RoastEvent } from '../types';

// The menu marks at whole seconds, never outside the time axis and never after the roast's present.
export function clampMenuTime(time: number, axis: { minTime: number; maxTime: number }, elapsed: number): number {
  const limit = Math.min(axis.maxTime, Math.floor(elapsed));
  return Math.max(axis.minTime, Math.min(Math.round(time), limit));
}

// The event whose vertical line is nearest to `px` within `tolerance` pixels.
export function eventLineAt(events: readonly RoastEvent[], x: (time: number) => number, px: number, tolerance = 4): number | null {
  let best: number | null = null;
  let bestDistance = Number.POSITIVE_INFINITY;
  events.forEach((event, index) => {
    const d = Math.abs(x(event.time) - px);
    if (d <= tolerance && d < bestDistance) {
      best = index;
      bestDistance = d;
    }
  });
  return best;
}

// Index of the newest sample at or before `time`, by binary search; -1 before the first.
export function sampleIndexAt(curve: readonly { time: number }[], time: number): number {
  let lo = 0;
  let hi = curve.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (curve[mid].time <= time) lo = mid + 1;
    else hi = mid;
  }
  return lo - 1;
}
