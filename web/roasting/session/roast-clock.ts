// The roast clock: the wall-clock instant of Charge, the ticks counted, the whole seconds shown. Before Charge
// the ticks carry the time; after it, the distance from the Charge instant does, so a late timer does not drift.
export class RoastClock {
  chargeInstant: number | null = null;
  tickCount = 0;
  elapsed = 0;
  // Cancel on the End dialog returns to this instant.
  private instantAtEnd: number | null = null;

  // The roast so far, not Charge.
  restart(): void {
    this.tickCount = 0;
    this.elapsed = 0;
  }

  clear(): void {
    this.restart();
    this.chargeInstant = this.instantAtEnd = null;
  }

  // `elapsedSeconds` of roast already behind us at `now`.
  charge(now: number, elapsedSeconds: number): void {
    this.elapsed = Math.max(0, elapsedSeconds);
    this.tickCount = 0;
    this.chargeInstant = now - this.elapsed * 1000;
  }

  markEnd(): void {
    this.instantAtEnd = this.chargeInstant;
  }

  cancelEnd(): void {
    this.chargeInstant = this.instantAtEnd;
  }

  restore(now: number, elapsed: number, tickCount: number, charged: boolean): void {
    this.elapsed = elapsed;
    this.tickCount = tickCount;
    if (charged) this.chargeInstant = now - elapsed * 1000;
  }

  // Moves Charge `seconds` later; on a roast without one yet, the ticks so far place it first.
  shiftCharge(now: number, seconds: number, period: number): void {
    if (this.chargeInstant === null) {
      this.chargeInstant = now - this.tickCount * period * 1000;
      this.elapsed = Math.floor(this.tickCount * period);
    }
    this.elapsed = Math.max(0, Math.floor(this.elapsed - seconds));
    this.tickCount = Math.max(0, Math.round((this.tickCount * period - seconds) / period));
    this.chargeInstant += seconds * 1000;
  }

  // Counts a tick and gives its curve time in seconds.
  tick(now: number, period: number, charged: boolean): number {
    this.tickCount += 1;
    const r = charged && this.chargeInstant !== null ? (now - this.chargeInstant) / 1000 : this.tickCount * period;
    this.elapsed = charged ? Math.max(0, Math.floor(r)) : 0;
    return r;
  }

  // Roast seconds at `now`, or null before Charge.
  at(now: number): number | null {
    return this.chargeInstant === null ? null : (now - this.chargeInstant) / 1000;
  }
}
