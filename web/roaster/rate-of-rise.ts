// The rate of rise a roaster source puts on each Reading: the change of BT and ET since that source's previous
// emission, in degrees per minute with one decimal, 0 on the first emission after `reset`. When to forget the
// previous emission is each source's own rule; the engine's look-back rate of rise is the roast session's.

export interface RiseRates {
  btRor: number;
  etRor: number;
}

export interface Emission {
  bt: number;
  et: number;
  // Milliseconds.
  time: number;
}

// Halves upward; -0 and NaN read as 0.
const perMinute = (now: number, before: number, minutes: number) =>
  Math.round(((now - before) / minutes) * 10) / 10 || 0;

export class RateOfRise {
  private last: Emission | null = null;

  // The emission the next rates are measured against, or null after `reset`.
  get previous(): Readonly<Emission> | null {
    return this.last;
  }

  // Rates for this emission, which then becomes the previous one. A time that does not move forward gives 0.
  next(bt: number, et: number, time: number): RiseRates {
    const before = this.last;
    this.last = { bt, et, time };
    const minutes = before ? (time - before.time) / 60000 : 0;
    if (!before || !(minutes > 0)) return { btRor: 0, etRor: 0 };
    return { btRor: perMinute(bt, before.bt, minutes), etRor: perMinute(et, before.et, minutes) };
  }

  reset(): void {
    this.last = null;
  }
}
