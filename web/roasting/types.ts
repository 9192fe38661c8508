// The records a roast is made of, shared by the session engine, the event and phase bookkeeping, the cremaDelta
// indicator, the live screen and the saved roast log. Temperatures are °C, rates °C per minute, roast times
// seconds since Charge (negative before it), wall-clock instants milliseconds.
import type { WeightUnit } from '../frame/weight';

// Local storage: the crash-recovery snapshot of the roast in progress.
export const SNAPSHOT_KEY = 'autoSaveRoastingSession';

// One point of the roast curve, as stored in a log's `temperature_data`.
export interface RoastSample {
  time: number;
  bt: number;
  et: number;
  btRor: number;
  etRor: number;
  power: number | null;
  airflow: number | null;
  drumSpeed: number | null;
  gas: number | null;
  // ISO 8601 text of the wall-clock instant.
  timestamp: string;
}

// One event of a roast, as stored in a log's `events`.
export interface RoastEvent {
  time: number;
  label: string;
  // "#" and six hexadecimal digits.
  color: string;
  value?: number;
}

export interface PhaseData {
  chargeTime: number | null;
  chargeTemp: number | null;
  tpTime: number | null;
  tpTemp: number | null;
  dryEndTime: number | null;
  dryEndTemp: number | null;
  firstCrackTime: number | null;
  firstCrackTemp: number | null;
  secondCrackTime: number | null;
  secondCrackTemp: number | null;
  dropTime: number | null;
  dropTemp: number | null;
}

// One entry of the pre-roast history kept while the roaster is only watched: wall-clock ms and the temperatures.
export interface PreRoastHistoryEntry {
  time: number;
  bt: number;
  et: number;
}

// Roast seconds; `end` is null while the gap is open.
export interface ConnectionGap {
  start: number;
  end: number | null;
}

export type RorTrend = 'rising' | 'falling' | 'stable';

export interface ExtraChannelValue {
  key: string;
  value: number;
  label: string;
  unit: string;
}

// Readable state the session hands to whoever consumes its ticks (events and phases, live sharing, the screen).
export interface RoastSessionView {
  roasting: boolean;
  monitoring: boolean;
  charged: boolean;
  paused: boolean;
  ending: boolean;
  chargeInstant: number | null;
  elapsedSeconds: number;
  bt: number;
  et: number;
  btRor: number;
  etRor: number;
  gas: number | null;
  airflow: number | null;
  drumSpeed: number | null;
  extras: readonly ExtraChannelValue[];
  curve: readonly RoastSample[];
  gaps: readonly ConnectionGap[];
}

// What the session calls on its listeners. The event/phase bookkeeping and the cremaDelta indicator implement the
// parts they need; the session never imports them.
export interface RoastSessionListener {
  // Every tick while recording and not paused: roast time `r` (seconds) and the guarded BT of that tick.
  onTick?(r: number, bt: number, view: RoastSessionView): void;
  // Every change of BT or ET after the guards (also while only monitoring).
  onTemperatures?(bt: number, et: number, view: RoastSessionView): void;
  // Commands that reset or move the roast: Prepare, Start, Charge (with how it was triggered), Drop, reset.
  onCommand?(command: 'prepare' | 'start' | 'charge' | 'drop' | 'reset', view: RoastSessionView, detail?: { automatic?: boolean }): void;
}

// What the save step receives when the End dialog saves.
export interface FinishedRoast {
  curve: RoastSample[];
  gaps: ConnectionGap[];
  gapCount: number;
  gapSeconds: number;
  clientUuid: string | null;
  manualEntry: boolean;
  wentOffline: boolean;
  elapsedSeconds: number;
}

// The batch details as the save step takes them; amounts are the typed texts in `unit`.
export interface RoastSaveForm {
  logName: string;
  beanName: string;
  // The bean name was typed rather than picked from the registry.
  beanTyped: boolean;
  beanId: string | null;
  coffeeId: string | null;
  lotId: string | null;
  inputAmount: string;
  outputAmount: string;
  unit: WeightUnit;
  notes: string;
}
