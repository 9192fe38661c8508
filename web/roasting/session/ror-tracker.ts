// The session's rates of rise: the look-back on the curve at every tick, the pre-roast history's rate while only
// watching, their smoothing windows, the previous values and the rising/falling trends shown beside them.
import type { RoastSample, RorTrend } from '../types';
import { lastAtOrBefore, nextTrend, ratePerMinute, SmoothingWindow, STABLE, type TrendState } from './rate-of-rise';
import type { SessionSettings } from './settings';
import { finiteOr } from './finite-or';

// What the "rorData" mirror holds.
export interface RorRecord {
  btRor: number;
  etRor: number;
  previousBtRor: number;
  previousEtRor: number;
  btRorTrend: RorTrend;
  etRorTrend: RorTrend;
  btRorTrendDuration: number;
  etRorTrendDuration: number;
}


function restoredTrend(trend: unknown, duration: unknown): TrendState {
  const known = trend === 'rising' || trend === 'falling' || trend === 'stable';
  return known ? { trend, duration: finiteOr(duration, 0) } : STABLE;
}

export class RorTracker {
  bt = 0;
  et = 0;
  private previousBt = 0;
  private previousEt = 0;
  private btTrend: TrendState = STABLE;
  private etTrend: TrendState = STABLE;
  private readonly btRorWindow: SmoothingWindow;
  private readonly etRorWindow: SmoothingWindow;
  private readonly btWindow: SmoothingWindow;
  private readonly etWindow: SmoothingWindow;

  constructor(settings: Pick<SessionSettings, 'rorSmoothingWindow' | 'tempSmoothingWindow'>) {
    this.btRorWindow = new SmoothingWindow(settings.rorSmoothingWindow);
    this.etRorWindow = new SmoothingWindow(settings.rorSmoothingWindow);
    this.btWindow = new SmoothingWindow(settings.tempSmoothingWindow);
    this.etWindow = new SmoothingWindow(settings.tempSmoothingWindow);
  }

  resize(settings: Pick<SessionSettings, 'rorSmoothingWindow' | 'tempSmoothingWindow'>): void {
    this.btRorWindow.size = this.etRorWindow.size = settings.rorSmoothingWindow;
    this.btWindow.size = this.etWindow.size = settings.tempSmoothingWindow;
  }

  // The tick's temperatures, through the temperature smoothing when it is on.
  smoothTemperatures(bt: number, et: number, enabled: boolean): { bt: number; et: number } {
    return enabled ? { bt: this.btWindow.push(bt), et: this.etWindow.push(et) } : { bt, et };
  }

  // At roast time `r`: the rate against the curve point `rorInterval` seconds back. A point far older than that
  // (a gap) restarts the rate smoothing and keeps the last rate; the temperature smoothing is not about rates.
  lookBack(curve: readonly RoastSample[], r: number, bt: number, et: number, settings: SessionSettings): void {
    const { rorInterval } = settings;
    const index = lastAtOrBefore(curve.length, (i) => curve[i].time, r - rorInterval);
    let btRor = this.bt;
    let etRor = this.et;
    if (index >= 0) {
      const past = curve[index];
      const d = r - past.time;
      if (d > 2.5 * rorInterval) {
        this.clearRorSmoothing();
      } else if (d > 0) {
        btRor = ratePerMinute(bt, past.bt, d);
        etRor = ratePerMinute(et, past.et, d);
        if (settings.rorSmoothing) {
          btRor = this.btRorWindow.push(btRor);
          etRor = this.etRorWindow.push(etRor);
        }
      }
    }
    this.apply(btRor, etRor, settings.updateInterval);
  }

  // A new rate; the trend advances by `step` seconds.
  apply(btRor: number, etRor: number, step: number): void {
    this.bt = btRor;
    this.et = etRor;
    this.btTrend = nextTrend(this.btTrend, btRor, this.previousBt, step);
    this.etTrend = nextTrend(this.etTrend, etRor, this.previousEt, step);
    this.previousBt = btRor;
    this.previousEt = etRor;
  }

  // A source's own displayed rate, shown as it is (no trend step).
  show(btRor: number, etRor: number): void {
    this.bt = btRor;
    this.et = etRor;
  }

  // A recovered roast's rate, with nothing before it.
  restart(btRor: number, etRor: number): void {
    this.bt = this.previousBt = btRor;
    this.et = this.previousEt = etRor;
  }

  private clearRorSmoothing(): void {
    this.btRorWindow.clear();
    this.etRorWindow.clear();
  }

  clearSmoothing(): void {
    this.clearRorSmoothing();
    this.btWindow.clear();
    this.etWindow.clear();
  }

  reset(): void {
    this.bt = this.et = this.previousBt = this.previousEt = 0;
    this.btTrend = this.etTrend = STABLE;
    this.clearSmoothing();
  }

  record(): RorRecord {
    return {
      btRor: this.bt,
      etRor: this.et,
      previousBtRor: this.previousBt,
      previousEtRor: this.previousEt,
      btRorTrend: this.btTrend.trend,
      etRorTrend: this.etTrend.trend,
      btRorTrendDuration: this.btTrend.duration,
      etRorTrendDuration: this.etTrend.duration,
    };
  }

  restore(record: Record<string, unknown>): void {
    this.bt = finiteOr(record.btRor, 0);
    this.et = finiteOr(record.etRor, 0);
    this.previousBt = finiteOr(record.previousBtRor, 0);
    this.previousEt = finiteOr(record.previousEtRor, 0);
    this.btTrend = restoredTrend(record.btRorTrend, record.btRorTrendDuration);
    this.etTrend = restoredTrend(record.etRorTrend, record.etRorTrendDuration);
  }
}
