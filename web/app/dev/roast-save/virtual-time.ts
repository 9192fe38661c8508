// A clock and timers that move only when told, so a recorded ten-minute roast plays through the real session
// engine in a blink while every tick and autosave still fires at its own virtual instant.
import type { Clock, TimerHandle, Timers } from '../../../roaster/effects';

interface Pending {
  at: number;
  callback: () => void;
}

export class VirtualTime implements Clock, Timers {
  private current: number;
  private nextId = 0;
  private readonly pending = new Map<number, Pending>();

  constructor(start: number) {
    this.current = start;
  }

  now(): number {
    return this.current;
  }

  setTimeout(callback: () => void, ms: number): TimerHandle {
    const id = ++this.nextId;
    this.pending.set(id, { at: this.current + Math.max(0, ms), callback });
    return id;
  }

  clearTimeout(handle: TimerHandle): void {
    this.pending.delete(handle as number);
  }

  // Runs every timer due up to `instant` in time order (ties in the order they were set).
  advanceTo(instant: number): void {
    for (;;) {
      let due: [number, Pending] | undefined;
      for (const entry of this.pending) {
        if (entry[1].at > instant) continue;
        if (!due || entry[1].at < due[1].at || (entry[1].at === due[1].at && entry[0] < due[0])) due = entry;
      }
      if (!due) break;
      this.pending.delete(due[0]);
      this.current = Math.max(this.current, due[1].at);
      due[1].callback();
    }
    this.current = Math.max(this.current, instant);
  }
}
