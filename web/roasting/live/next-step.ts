// The command bar's guidance: which of the four main steps comes next, and how long the roast has run since
// First Crack while Drop is still to come.
import type { RoastEvent } from '../types';
import { EVENT_LABELS } from '../events/event-labels';

export const MAIN_STEPS = [EVENT_LABELS.CHARGE, EVENT_LABELS.DRY_END, EVENT_LABELS.FIRST_CRACK, EVENT_LABELS.DROP] as const;

export interface NextStep {
  // The first main step not yet marked, or null when all are.
  next: string | null;
  // Seconds since First Crack, only between First Crack and Drop.
  sinceFirstCrack: number | null;
  dropDone: boolean;
}

export function nextStep(events: readonly RoastEvent[], elapsedSeconds: number): NextStep {
  const timeOf = (label: string) => events.find((e) => e.label === label)?.time ?? null;
  const next = MAIN_STEPS.find((label) => timeOf(label) === null) ?? null;
  const fc = timeOf(EVENT_LABELS.FIRST_CRACK);
  const dropDone = timeOf(EVENT_LABELS.DROP) !== null;
  const sinceFirstCrack = fc !== null && !dropDone ? Math.max(0, Math.floor(elapsedSeconds - fc)) : null;
  return { next, sinceFirstCrack, dropDone };
}
