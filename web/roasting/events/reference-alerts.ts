// Warnings that First Crack or Drop of the reference roast is near, each given once per roast.
import type { RoastEvent } from '../types';

export const ALERT_LEAD_CHOICES = [30, 60, 90, 120] as const;
export const DEFAULT_ALERT_LEAD_SEC = 60;

export interface ReferenceRoast {
  firstCrackTime: number | null;
  events: readonly RoastEvent[];
  // Length of the reference roast, s: the Drop stand-in when it has no drop event.
  totalTime: number | null;
}

export interface RoastAlert {
  key: 'bbp.fcAlert' | 'bbp.endAlert';
  params: { sec: number };
}

function dropTime(reference: ReferenceRoast): number | null {
  const drop = reference.events.find((e) => e.label.toLowerCase().includes('drop'));
  return drop ? drop.time : reference.totalTime;
}

export class ReferenceAlerts {
  private firstCrackGiven = false;
  private dropGiven = false;

  // Called at Charge.
  clear(): void {
    this.firstCrackGiven = false;
    this.dropGiven = false;
  }

  check(elapsed: number, reference: ReferenceRoast | null, leadSec: number = DEFAULT_ALERT_LEAD_SEC): RoastAlert[] {
    if (!reference) return [];
    const alerts: RoastAlert[] = [];
    const due = (at: number | null): at is number => at !== null && elapsed >= at - leadSec && elapsed < at;
    const sec = (at: number) => Math.max(0, Math.round(at - elapsed));
    const fc = reference.firstCrackTime;
    if (!this.firstCrackGiven && due(fc)) {
      this.firstCrackGiven = true;
      alerts.push({ key: 'bbp.fcAlert', params: { sec: sec(fc) } });
    }
    const drop = dropTime(reference);
    if (!this.dropGiven && due(drop)) {
      this.dropGiven = true;
      alerts.push({ key: 'bbp.endAlert', params: { sec: sec(drop) } });
    }
    return alerts;
  }
}

// The minimal Web Audio surface the beep needs, so a page without audio simply stays silent.
export interface BeepAudio {
  currentTime: number;
  destination: unknown;
  createOscillator(): {
    type: string;
    frequency: { value: number };
    connect(node: unknown): unknown;
    start(when?: number): void;
    stop(when?: number): void;
  };
  createGain(): { gain: { value: number }; connect(node: unknown): unknown };
}

export function playAlertBeep(audio: BeepAudio | null): void {
  if (!audio) return;
  try {
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = 'sine';
    oscillator.frequency.value = 880;
    gain.gain.value = 0.08;
    oscillator.connect(gain);
    gain.connect(audio.destination);
    oscillator.start(audio.currentTime);
    oscillator.stop(audio.currentTime + 0.15);
  } catch {
    // A blocked audio context only loses the sound; the toast still shows.
  }
}
