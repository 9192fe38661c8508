// Operations on a roast's event list and its phase record. Pure: every operation returns new values.
import type { PhaseData, RoastEvent } from '../types';
import { EVENT_LABELS, isAppendOnly } from './event-labels';

export const MAX_EVENT_SECONDS = 7200;

export function emptyPhaseData(): PhaseData {
  return {
    chargeTime: null,
    chargeTemp: null,
    tpTime: null,
    tpTemp: null,
    dryEndTime: null,
    dryEndTemp: null,
    firstCrackTime: null,
    firstCrackTemp: null,
    secondCrackTime: null,
    secondCrackTemp: null,
    dropTime: null,
    dropTemp: null,
  };
}

// One event per label: marking a label again moves the existing event.
export function upsertEvent(events: readonly RoastEvent[], event: RoastEvent): RoastEvent[] {
  const index = isAppendOnly(event.label) ? -1 : events.findIndex((e) => e.label === event.label);
  if (index < 0) return [...events, event];
  return events.map((e, i) => (i === index ? { ...e, time: event.time } : e));
}

export function hasEvent(events: readonly RoastEvent[], label: string): boolean {
  return events.some((e) => e.label === label);
}

export function deleteEventAt(events: readonly RoastEvent[], index: number): RoastEvent[] {
  return events.filter((_, i) => i !== index);
}

type PhaseTimeField = 'tpTime' | 'dryEndTime' | 'firstCrackTime' | 'secondCrackTime' | 'dropTime';

export const PHASE_TIME_FIELD: Readonly<Record<string, PhaseTimeField>> = {
  [EVENT_LABELS.TURNING_POINT]: 'tpTime',
  [EVENT_LABELS.DRY_END]: 'dryEndTime',
  [EVENT_LABELS.FIRST_CRACK]: 'firstCrackTime',
  [EVENT_LABELS.SECOND_CRACK]: 'secondCrackTime',
  [EVENT_LABELS.DROP]: 'dropTime',
};

// "m:ss" or plain seconds, clamped to 0..7200 and rounded; anything else is null (the edit is ignored).
export function parseEventTime(input: string | number): number | null {
  let seconds: number;
  if (typeof input === 'number') seconds = input;
  else {
    const text = input.trim();
    const clock = /^(\d+):(\d{1,2})$/.exec(text);
    if (clock) seconds = Number(clock[1]) * 60 + Number(clock[2]);
    else if (/^-?\d+(\.\d+)?$/.test(text)) seconds = Number(text);
    else return null;
  }
  if (!Number.isFinite(seconds)) return null;
  return Math.round(Math.min(MAX_EVENT_SECONDS, Math.max(0, seconds)));
}

// What moving Charge by `shift` seconds does to the rest of the roast's records; Charge itself stays at 0.
export function shiftAfterCharge(events: readonly RoastEvent[], phase: PhaseData, shift: number) {
  const moved = (t: number) => Math.max(0, t - shift);
  const nextEvents = events.map((e) =>
    e.label === EVENT_LABELS.CHARGE ? { ...e, time: 0 } : { ...e, time: moved(e.time) },
  );
  const nextPhase: PhaseData = { ...phase };
  for (const field of Object.values(PHASE_TIME_FIELD)) {
    const value = nextPhase[field];
    if (value !== null) nextPhase[field] = moved(value);
  }
  if (nextPhase.chargeTime !== null) nextPhase.chargeTime = 0;
  return { events: nextEvents, phase: nextPhase };
}
