// The automatic detectors: Charge from the pre-roast history while monitoring, and Turning Point, Dry End,
// First Crack and Drop on each tick. They decide; recording the marks is left to the event bookkeeping.
import type { PreRoastHistoryEntry } from '../types';
import { fallTestHolds, newFallCounter, updateFallCounter, type FallCounter } from './fall-counter';
import type { PhaseSettings } from './phase-settings';

export interface DetectionState {
  chargeDetected: boolean;
  chargeFall: FallCounter;
  tpFound: boolean;
  btHasFallen: boolean;
  // The previous tick's BT, the Turning Point's reference.
  lastTickBt: number | null;
  dryEndDone: boolean;
  firstCrackDone: boolean;
  dropDone: boolean;
  peakBt: number | null;
  dropFall: FallCounter;
  atDropTemp: number;
}

export function newDetectionState(): DetectionState {
  return {
    chargeDetected: false,
    chargeFall: newFallCounter(),
    tpFound: false,
    btHasFallen: false,
    lastTickBt: null,
    dryEndDone: false,
    firstCrackDone: false,
    dropDone: false,
    peakBt: null,
    dropFall: newFallCounter(),
    atDropTemp: 0,
  };
}

export interface ChargeDetection {
  // Wall-clock ms and BT of the reading that becomes roast time 0.
  peakTime: number;
  peakBt: number;
  // Seconds of roast already behind us when the fall was recognised.
  elapsed: number;
}

const CHARGE_PEAK_WINDOW_MS = 8000;
const MAX_CHARGE_DELAY_S = 20;
export const TURNING_POINT_SEARCH_S = 240;
const EARLIEST_AUTO_MARK_S = 30;

export function detectCharge(
  bt: number,
  now: number,
  history: readonly PreRoastHistoryEntry[],
  settings: PhaseSettings,
  counter: FallCounter,
): ChargeDetection | null {
  let peak = bt;
  for (const entry of history) if (entry.time >= now - CHARGE_PEAK_WINDOW_MS && entry.bt > peak) peak = entry.bt;
  if (!(peak > 100) || !fallTestHolds(peak - bt, settings.chargeDropThreshold, counter)) return null;
  const start = chargeInstant(bt, now, history);
  return { ...start, elapsed: Math.min(MAX_CHARGE_DELAY_S, Math.max(0, (now - start.peakTime) / 1000)) };
}

// Walks back from the newest entry while BT keeps rising toward the past; the top of that climb is Charge.
function chargeInstant(bt: number, now: number, history: readonly PreRoastHistoryEntry[]) {
  let peakBt = bt;
  let peakTime = now;
  let i = history.length - 1;
  // The history may already hold the current reading itself.
  if (i >= 0 && history[i].bt === bt && history[i].time <= now) i--;
  for (; i >= 0 && history[i].bt > peakBt; i--) {
    peakBt = history[i].bt;
    peakTime = history[i].time;
  }
  return { peakBt, peakTime };
}

export type TickMark =
  | { kind: 'turningPoint'; time: number; temp: number }
  | { kind: 'dryEnd' | 'firstCrack' | 'drop'; time: number; temp: number };

export function earlyPhaseOver(state: DetectionState, r: number): boolean {
  return state.tpFound || r >= TURNING_POINT_SEARCH_S;
}

// Runs the tick rules in order on a charged roast, updating `state`; returns what is to be marked.
export function runTickRules(
  state: DetectionState,
  r: number,
  bt: number,
  settings: PhaseSettings,
  updateInterval: number,
): TickMark[] {
  const marks: TickMark[] = [];
  const turningPoint = turningPointRule(state, r, bt, updateInterval);
  if (turningPoint) marks.push(turningPoint);
  const early = !earlyPhaseOver(state, r);
  const time = Math.floor(r);
  if (
    !early &&
    settings.autoDryEndEnabled &&
    !state.dryEndDone &&
    r > EARLIEST_AUTO_MARK_S &&
    bt >= Math.max(80, settings.dryEndTemp)
  ) {
    state.dryEndDone = true;
    marks.push({ kind: 'dryEnd', time, temp: bt });
  }
  if (
    (state.dryEndDone || !settings.autoDryEndEnabled) &&
    settings.autoFirstCrackEnabled &&
    !state.firstCrackDone &&
    r > EARLIEST_AUTO_MARK_S &&
    bt >= Math.max(150, settings.firstCrackTemp)
  ) {
    state.firstCrackDone = true;
    state.peakBt = bt;
    marks.push({ kind: 'firstCrack', time, temp: bt });
  }
  if (!early && (state.peakBt === null || bt > state.peakBt)) state.peakBt = bt;
  if (bt !== state.dropFall.previous) {
    state.dropFall = updateFallCounter(state.dropFall, bt);
    state.atDropTemp = bt >= Math.max(150, settings.dropTemp || 205) ? state.atDropTemp + 1 : 0;
  }
  if (!early && settings.autoDropEnabled && !state.dropDone && dropHolds(state, bt, settings)) {
    state.dropDone = true;
    marks.push({ kind: 'drop', time, temp: bt });
  }
  return marks;
}

function turningPointRule(state: DetectionState, r: number, bt: number, updateInterval: number): TickMark | null {
  if (state.tpFound || r >= TURNING_POINT_SEARCH_S) return null;
  const previous = state.lastTickBt;
  state.lastTickBt = bt;
  if (previous === null) return null;
  if (bt < previous - 0.1) state.btHasFallen = true;
  if (!state.btHasFallen || !(bt > previous + 0.1)) return null;
  state.tpFound = true;
  return { kind: 'turningPoint', time: Math.max(0, r - updateInterval), temp: previous };
}

function dropHolds(state: DetectionState, bt: number, settings: PhaseSettings): boolean {
  const mode = settings.dropMode;
  const byFall =
    (mode === 'drop' || mode === 'both') &&
    state.peakBt !== null &&
    fallTestHolds(state.peakBt - bt, settings.dropDropThreshold, state.dropFall);
  const byTemp = (mode === 'temp' || mode === 'both') && state.atDropTemp >= 2;
  return byFall || byTemp;
}
