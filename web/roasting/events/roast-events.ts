// The event and phase bookkeeping of one live roast: owns the event list, the phase record and the detectors,
// listens to the session's readings, ticks and commands, and offers every marking route. Moving the session
// itself (charge alignment, pausing, shifting the clock) stays with the session, reached through `control`.
import { guardedLocalStorage, type KeyValueStore } from '../../frame/storage';
import type { PhaseData, PreRoastHistoryEntry, RoastEvent, RoastSessionListener, RoastSessionView } from '../types';
import {
  detectCharge,
  newDetectionState,
  runTickRules,
  type ChargeDetection,
  type DetectionState,
  type TickMark,
} from './detection';
import { EVENT_LABELS, controlChangeEvent, eventColor, noteEvent, type ControlKind } from './event-labels';
import {
  deleteEventAt,
  emptyPhaseData,
  hasEvent,
  parseEventTime,
  PHASE_TIME_FIELD,
  shiftAfterCharge,
  upsertEvent,
} from './event-list';
import { updateFallCounter } from './fall-counter';
import { loadPhaseSettings, savePhaseSettings, type PhaseSettings } from './phase-settings';
import { ReferenceAlerts, type ReferenceRoast, type RoastAlert } from './reference-alerts';

// What the bookkeeping needs from the session beyond the view it is handed.
export interface EventSessionControl {
  now(): number;
  preRoastHistory(): readonly PreRoastHistoryEntry[];
  // Tick period, s.
  updateInterval(): number;
  // Automatic Charge: align the curve on `peakTime`, fix the Charge instant at now − elapsed, then report
  // onCommand('charge', view, { automatic: true }).
  chargeDetected(detection: ChargeDetection): void;
  pauseRecording(): void;
  // Charge was moved `shift` seconds later: elapsed, tick counter, Charge instant and curve follow, and the
  // session becomes charged.
  shiftCharge(shift: number): void;
}

export interface RoastEventsSnapshot {
  events: readonly RoastEvent[];
  phase: Readonly<PhaseData>;
  // Saved as the log's first_crack_time.
  firstCrackTime: number | null;
  settings: Readonly<PhaseSettings>;
}

export type MarkRoute = 'button' | 'keyboard';

const REMOTE_LABELS: readonly string[] = [
  EVENT_LABELS.DRY_END,
  EVENT_LABELS.FIRST_CRACK,
  EVENT_LABELS.SECOND_CRACK,
  EVENT_LABELS.DROP,
];

export class RoastEvents implements RoastSessionListener {
  private events: RoastEvent[] = [];
  private phase: PhaseData = emptyPhaseData();
  private firstCrackTime: number | null = null;
  private settings: PhaseSettings;
  private detection: DetectionState = newDetectionState();
  private pendingCharge: ChargeDetection | null = null;
  private view: RoastSessionView | null = null;
  private readonly alerts = new ReferenceAlerts();
  private snapshot: RoastEventsSnapshot;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly control: EventSessionControl,
    private readonly store: KeyValueStore = guardedLocalStorage,
  ) {
    this.settings = loadPhaseSettings(store);
    this.snapshot = this.makeSnapshot();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): RoastEventsSnapshot => this.snapshot;

  setSettings(patch: Partial<PhaseSettings>): void {
    this.settings = { ...this.settings, ...patch };
    savePhaseSettings(this.settings, this.store);
    this.changed();
  }

  // --- session hooks

  onTemperatures(bt: number, _et: number, view: RoastSessionView): void {
    this.view = view;
    if (view.roasting) return;
    const state = this.detection;
    if (bt !== state.chargeFall.previous) state.chargeFall = updateFallCounter(state.chargeFall, bt);
    if (!view.monitoring || !this.settings.autoChargeEnabled || !(bt > 50) || state.chargeDetected) return;
    const found = detectCharge(bt, this.control.now(), this.control.preRoastHistory(), this.settings, state.chargeFall);
    if (!found) return;
    state.chargeDetected = true;
    this.pendingCharge = found;
    this.control.chargeDetected(found);
    // A session that did not report the Charge back still gets the roast's records started.
    if (this.pendingCharge) this.applyCharge(true);
  }

  onTick(r: number, bt: number, view: RoastSessionView): void {
    this.view = view;
    // Detection ends with the roast: after Drop, a resumed recording marks nothing on its own.
    if (!view.charged || this.detection.dropDone) return;
    const marks = runTickRules(this.detection, r, bt, this.settings, this.control.updateInterval());
    if (marks.length === 0) return;
    for (const mark of marks) this.applyTickMark(mark);
    this.changed();
  }

  onCommand(
    command: 'prepare' | 'start' | 'charge' | 'drop' | 'reset',
    view: RoastSessionView,
    detail?: { automatic?: boolean },
  ): void {
    this.view = view;
    if (command === 'charge') this.applyCharge(detail?.automatic === true && this.pendingCharge !== null);
    else if (command === 'drop') this.markDrop(view.elapsedSeconds, view.bt, { pause: false, detectorDone: true });
    else this.clearRoast();
  }

  // --- marking by hand

  // Buttons and keyboard: time = elapsed whole seconds, temperature = current BT. Charge is the session's command.
  mark(label: string, color: string = eventColor(label), route: MarkRoute = 'button'): boolean {
    const view = this.view;
    if (!view?.charged || label === EVENT_LABELS.CHARGE) return false;
    const time = view.elapsedSeconds;
    const bt = view.bt;
    if (label === EVENT_LABELS.DROP) {
      const asButton = route === 'button';
      this.markDrop(time, bt, { pause: asButton, detectorDone: asButton }, color);
      return true;
    }
    this.events = upsertEvent(this.events, { time, label, color });
    this.recordPhase(label, time, bt);
    this.changed();
    return true;
  }

  // Live viewers: only after Charge, only labels not yet marked.
  remoteMark(label: string): boolean {
    const view = this.view;
    if (!view?.charged || !REMOTE_LABELS.includes(label) || hasEvent(this.events, label)) return false;
    if (label === EVENT_LABELS.DROP) {
      this.markDrop(view.elapsedSeconds, view.bt, { pause: false, detectorDone: true });
      return true;
    }
    return this.mark(label);
  }

  // The chart menu: the event list only; `time` is clamped to the chart's range and to the elapsed time.
  markAtTime(label: string, color: string, time: number, range?: { min: number; max: number }): void {
    const elapsed = this.view?.elapsedSeconds ?? 0;
    let at = range ? Math.min(range.max, Math.max(range.min, time)) : time;
    at = Math.min(at, elapsed);
    this.events = upsertEvent(this.events, { time: at, label, color });
    this.changed();
  }

  addNote(text: string, time: number): void {
    this.events = [...this.events, noteEvent(text, time)];
    this.changed();
  }

  addControlChange(kind: ControlKind, value: number, time: number): void {
    this.events = [...this.events, controlChangeEvent(kind, value, time)];
    this.changed();
  }

  // The event list's time edit; an unreadable entry changes nothing (false).
  editEventTime(index: number, input: string | number): boolean {
    const event = this.events[index];
    const time = parseEventTime(input);
    if (!event || time === null) return false;
    if (event.label === EVENT_LABELS.CHARGE) return this.moveCharge(time - event.time);
    this.events = this.events.map((e, i) => (i === index ? { ...e, time } : e));
    const field = PHASE_TIME_FIELD[event.label];
    if (field) this.phase = { ...this.phase, [field]: time };
    if (event.label === EVENT_LABELS.FIRST_CRACK) this.firstCrackTime = time;
    this.changed();
    return true;
  }

  deleteEvent(index: number): void {
    this.events = deleteEventAt(this.events, index);
    this.changed();
  }

  // A recovered roast: every detector whose event is already there stays quiet.
  restore(saved: { events: readonly RoastEvent[]; phase: PhaseData; firstCrackTime: number | null }): void {
    this.events = [...saved.events];
    this.phase = { ...emptyPhaseData(), ...saved.phase };
    this.firstCrackTime = saved.firstCrackTime;
    const state = newDetectionState();
    const present = (label: string, time: number | null) => hasEvent(this.events, label) || time !== null;
    state.chargeDetected = present(EVENT_LABELS.CHARGE, this.phase.chargeTime);
    state.tpFound = present(EVENT_LABELS.TURNING_POINT, this.phase.tpTime);
    state.dryEndDone = present(EVENT_LABELS.DRY_END, this.phase.dryEndTime);
    state.firstCrackDone = present(EVENT_LABELS.FIRST_CRACK, this.phase.firstCrackTime ?? this.firstCrackTime);
    state.dropDone = present(EVENT_LABELS.DROP, this.phase.dropTime);
    this.detection = state;
    this.changed();
  }

  // Imminent-event alerts against the reference roast, while recording after Charge.
  referenceAlerts(reference: ReferenceRoast | null, leadSec?: number): RoastAlert[] {
    const view = this.view;
    if (!view?.roasting || !view.charged) return [];
    return this.alerts.check(view.elapsedSeconds, reference, leadSec);
  }

  // --- internals

  private applyCharge(automatic: boolean): void {
    const view = this.view;
    const chargeTemp = automatic && this.pendingCharge ? this.pendingCharge.peakBt : (view?.bt ?? null);
    this.pendingCharge = null;
    this.events = [{ time: 0, label: EVENT_LABELS.CHARGE, color: eventColor(EVENT_LABELS.CHARGE) }];
    this.phase = { ...emptyPhaseData(), chargeTime: 0, chargeTemp };
    this.firstCrackTime = null;
    this.detection = newDetectionState();
    this.detection.lastTickBt = automatic ? null : (view?.bt ?? null);
    this.alerts.clear();
    this.changed();
  }

  private clearRoast(): void {
    this.events = [];
    this.phase = emptyPhaseData();
    this.firstCrackTime = null;
    this.detection = newDetectionState();
    this.pendingCharge = null;
    this.changed();
  }

  private applyTickMark(mark: TickMark): void {
    if (mark.kind === 'drop') {
      this.markDrop(mark.time, mark.temp, { pause: true, detectorDone: true }, undefined, false);
      return;
    }
    const label = {
      turningPoint: EVENT_LABELS.TURNING_POINT,
      dryEnd: EVENT_LABELS.DRY_END,
      firstCrack: EVENT_LABELS.FIRST_CRACK,
    }[mark.kind];
    this.events = upsertEvent(this.events, { time: mark.time, label, color: eventColor(label) });
    this.recordPhase(label, mark.time, mark.temp);
  }

  // The phase record and detector flags that a hand mark of `label` sets.
  private recordPhase(label: string, time: number, bt: number): void {
    const p = { ...this.phase };
    if (label === EVENT_LABELS.TURNING_POINT) [p.tpTime, p.tpTemp] = [time, bt];
    else if (label === EVENT_LABELS.DRY_END) {
      [p.dryEndTime, p.dryEndTemp] = [time, bt];
      this.detection.dryEndDone = true;
    } else if (label === EVENT_LABELS.FIRST_CRACK) {
      [p.firstCrackTime, p.firstCrackTemp] = [time, bt];
      this.firstCrackTime = time;
      this.detection.peakBt = bt;
      // A First Crack the roaster marked is never moved by the detector.
      this.detection.firstCrackDone = true;
    } else if (label === EVENT_LABELS.SECOND_CRACK) [p.secondCrackTime, p.secondCrackTemp] = [time, bt];
    this.phase = p;
  }

  private markDrop(
    time: number,
    bt: number,
    how: { pause: boolean; detectorDone: boolean },
    color = eventColor(EVENT_LABELS.DROP),
    notify = true,
  ): void {
    this.events = upsertEvent(this.events, { time, label: EVENT_LABELS.DROP, color });
    this.phase = { ...this.phase, dropTime: time, dropTemp: bt };
    if (how.detectorDone) this.detection.dropDone = true;
    if (notify) this.changed();
    if (how.pause) this.control.pauseRecording();
  }

  private moveCharge(shift: number): boolean {
    if (shift === 0) {
      // Still a Charge confirmed by hand: a roast recording without one becomes charged.
      if (!this.view?.charged) this.control.shiftCharge(0);
      return true;
    }
    const moved = shiftAfterCharge(this.events, this.phase, shift);
    this.events = moved.events;
    this.phase = moved.phase;
    if (this.firstCrackTime !== null) this.firstCrackTime = Math.max(0, this.firstCrackTime - shift);
    this.control.shiftCharge(shift);
    this.changed();
    return true;
  }

  private makeSnapshot(): RoastEventsSnapshot {
    return { events: this.events, phase: this.phase, firstCrackTime: this.firstCrackTime, settings: this.settings };
  }

  private changed(): void {
    this.snapshot = this.makeSnapshot();
    for (const listener of [...this.listeners]) listener();
  }
}
