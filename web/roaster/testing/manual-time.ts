// Test time: a clock and timers that move only when a test advances them, running due callbacks in order and
// letting promise chains settle in between, so timing rules can be checked to the millisecond.
import type { Clock, TimerHandle, Timers } from '../effects';

interface Pending {
  at: number;
  order: number;
  callback: () => void;
}

export const settle = () => new Promise<void>((resolve) => setImmediate(resolve));

export class ManualTime implements Clock, Timers {
  private current: number;
  private order = 0;
  private readonly pending = new Map<number, Pending>();

  constructor(start = 1_700_000_000_000) {
    this.current = start;
  }

  now(): number {
    return this.current;
  }

  setTimeout(callback: () => void, ms: number): TimerHandle {
    const id = ++this.order;
    this.pending.set(id, { at: this.current + Math.max(0, ms), order: id, callback });
    return id;
  }

  clearTimeout(handle: TimerHandle): void {
    this.pending.delete(handle as number);
  }

  pendingCount(): number {
    return this.pending.size;
  }

  private nextDue(limit: number): [number, Pending] | undefined {
    let best: [number, Pending] | undefined;
    for (const entry of this.pending) {
      const [, p] = entry;
      if (p.at <= limit && (!best || p.at < best[1].at || (p.at === best[1].at && p.order < best[1].order))) best = entry;
    }
    return best;
  }

  async advance(ms: number): Promise<void> {
    const end = this.current + ms;
    for (;;) {
      await settle();
      const due = this.nextDue(end);
      if (!due) break;
      this.pending.delete(due[0]);
      this.current = due[1].at;
      due[1].callback();
    }
    this.current = end;
    await settle();
  }

  // Advances until the condition holds, in steps of `step` ms, failing after `limit` ms.
  async until(condition: () => boolean, limit = 120_000, step = 1): Promise<void> {
    const end = this.current + limit;
    while (!condition()) {
      if (this.current >= end) throw new Error(`condition not met within ${limit} ms`);
      await this.advance(step);
    }
  }
}
