// Drives the event bookkeeping the way the roast session does: readings while monitoring (with the pre-roast
// history), charge alignment on request, a tick every 0.5 s while recording, pausing on Drop.
import { FakeStorage } from '../../../frame/testing/fake-storage';
import type { PreRoastHistoryEntry, RoastSessionView } from '../../types';
import type { ChargeDetection } from '../detection';
import { RoastEvents } from '../roast-events';
import type { PhaseSettings } from '../phase-settings';

export const TICK_S = 0.5;

export class SessionDriver {
  now = 1_700_000_000_000;
  history: PreRoastHistoryEntry[] = [];
  view: RoastSessionView = {
    roasting: false,
    monitoring: true,
    charged: false,
    paused: false,
    ending: false,
    chargeInstant: null,
    elapsedSeconds: 0,
    bt: 0,
    et: 0,
    btRor: 0,
    etRor: 0,
    gas: null,
    airflow: null,
    drumSpeed: null,
    extras: [],
    curve: [],
    gaps: [],
  };
  detections: ChargeDetection[] = [];
  pauses = 0;
  shifts: number[] = [];
  readonly events: RoastEvents;

  constructor(settings: Partial<PhaseSettings> = {}) {
    const store = new FakeStorage();
    this.events = new RoastEvents(
      {
        now: () => this.now,
        preRoastHistory: () => this.history,
        updateInterval: () => TICK_S,
        chargeDetected: (d) => {
          this.detections.push(d);
          this.charge(d.elapsed, true);
        },
        pauseRecording: () => {
          this.pauses++;
          this.view = { ...this.view, paused: true };
        },
        shiftCharge: (shift) => {
          this.shifts.push(shift);
          this.view = { ...this.view, elapsedSeconds: Math.max(0, Math.floor(this.view.elapsedSeconds - shift)) };
        },
      },
      store,
    );
    this.events.setSettings(settings);
  }

  // A reading at `at` ms (default: now).
  reading(bt: number, et = bt + 20, at = this.now): void {
    this.now = at;
    if (!this.view.roasting) {
      const last = this.history[this.history.length - 1];
      if (!last || last.bt !== bt || last.et !== et) this.history.push({ time: at, bt, et });
    }
    this.view = { ...this.view, bt, et };
    this.events.onTemperatures(bt, et, this.view);
  }

  charge(elapsed = 0, automatic = false): void {
    this.view = {
      ...this.view,
      monitoring: false,
      roasting: true,
      charged: true,
      paused: false,
      elapsedSeconds: Math.floor(elapsed),
      chargeInstant: this.now - elapsed * 1000,
    };
    this.events.onCommand('charge', this.view, { automatic });
  }

  // One tick at roast time `r` with BT; ignored while paused, as the session's timer is stopped then.
  tick(r: number, bt: number): void {
    if (this.view.paused) return;
    this.now = (this.view.chargeInstant ?? this.now) + r * 1000;
    this.view = { ...this.view, bt, elapsedSeconds: Math.floor(r) };
    this.events.onTick(r, bt, this.view);
  }

  // Ticks over roast seconds [from, to) every 0.5 s with BT from `bt(r)`.
  run(from: number, to: number, bt: (r: number) => number): void {
    for (let i = Math.round(from / TICK_S); i < Math.round(to / TICK_S); i++) this.tick(i * TICK_S, bt(i * TICK_S));
  }

  snapshot() {
    return this.events.getSnapshot();
  }

  eventTime(label: string): number | undefined {
    return this.snapshot().events.find((e) => e.label === label)?.time;
  }
}
