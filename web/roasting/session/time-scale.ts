// Runs a session's clock and timers `factor` times faster than the base, so a whole roast fits in seconds for
// tests and demos. The scaled clock starts at the base's current time and then moves `factor` ms per base ms.
import type { Clock, SessionEffects, Timers } from './effects';

export function scaledClock(base: Clock, factor: number): Clock {
  const origin = base.now();
  return { now: () => origin + (base.now() - origin) * factor };
}

export function scaledTimers(base: Timers, factor: number): Timers {
  return {
    setTimeout: (callback, ms) => base.setTimeout(callback, Math.max(0, ms) / factor),
    clearTimeout: (handle) => base.clearTimeout(handle),
  };
}

export function scaledSessionEffects(base: SessionEffects, factor: number): SessionEffects {
  if (!Number.isFinite(factor) || factor <= 0) throw new RangeError(`time scale must be a positive number: ${factor}`);
  if (factor === 1) return base;
  return { ...base, clock: scaledClock(base.clock, factor), timers: scaledTimers(base.timers, factor) };
}
