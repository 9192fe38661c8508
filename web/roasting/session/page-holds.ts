// What the session holds on the page while a roast runs: the tick and auto-save timers, and the screen wake lock.
import { every, type Timers, type WakeLock } from './effects';

export class SessionTimers {
  private stopTick: (() => void) | null = null;
  private stopAutoSave: (() => void) | null = null;

  constructor(private readonly timers: Timers) {}

  // Runs the tick (and the auto-save, when `autoSaveMs` is given) while `sampling`; `restart` takes new periods.
  sync(sampling: boolean, restart: boolean, tick: { ms: number; run: () => void }, autoSave: { ms: number; run: () => void } | null): void {
    if (restart || !sampling) this.stop();
    if (!sampling) return;
    this.stopTick ??= every(this.timers, tick.ms, tick.run);
    if (autoSave) this.stopAutoSave ??= every(this.timers, autoSave.ms, autoSave.run);
  }

  stop(): void {
    this.stopTick?.();
    this.stopAutoSave?.();
    this.stopTick = this.stopAutoSave = null;
  }
}

// The browser drops a wake lock when the page is hidden; `reassert` asks again when it is shown.
export class WakeLockHold {
  private held = false;

  constructor(private readonly lock: WakeLock) {}

  want(wanted: boolean): void {
    if (wanted && !this.held) {
      this.held = true;
      this.lock.request();
    } else if (!wanted) {
      this.release();
    }
  }

  reassert(): void {
    if (this.held) this.lock.request();
  }

  release(): void {
    if (!this.held) return;
    this.held = false;
    this.lock.release();
  }
}
