// The stretches of a roast without a connected source, in roast seconds: one opens when the source goes after
// having been there, and closes when a source is back.
import type { ConnectionGap } from '../types';

export class ConnectionGaps {
  list: ConnectionGap[] = [];

  get hadGap(): boolean {
    return this.list.length > 0;
  }

  get open(): ConnectionGap | undefined {
    return this.list.find((g) => g.end === null);
  }

  track(connected: boolean, hadSource: boolean, elapsed: number): void {
    const open = this.open;
    if (connected) {
      if (open) open.end = elapsed;
    } else if (hadSource && !open) {
      this.list.push({ start: elapsed, end: null });
    }
  }

  // An open gap counts up to `elapsed`.
  totalSeconds(elapsed: number): number {
    return this.list.reduce((sum, g) => sum + Math.max(0, (g.end ?? elapsed) - g.start), 0);
  }

  // Copies, so the finished roast does not change with the session.
  summary(elapsed: number): { gaps: ConnectionGap[]; gapCount: number; gapSeconds: number } {
    return { gaps: this.list.map((g) => ({ ...g })), gapCount: this.list.length, gapSeconds: this.totalSeconds(elapsed) };
  }

  clear(): void {
    this.list = [];
  }
}
