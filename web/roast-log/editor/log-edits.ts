// Corrections of a saved roast log: the edit fields, their checks, and the save that writes the row and then moves
// the linked coffee's stock by the difference in weights, one stock call after the other.
import type { SupabaseClient } from '@supabase/supabase-js';
import { readTypedNumber } from '../../frame/typed-number';
import { round2 } from '../../inventory/quantities';
import { EVENT_LABELS } from '../../roasting/events/event-labels';
import type { RoastEvent } from '../../roasting/types';

export interface LogEdits {
  name: string;
  beanName: string;
  // Grams as typed; "" when not given.
  inputAmount: string;
  outputAmount: string;
  notes: string;
  events: RoastEvent[];
}

// The weights the coffee's stock last followed, each on its own: a save whose green call went through but whose
// roasted call did not has moved the charge and must not move it again.
export interface SavedWeights {
  inputAmount: string;
  outputAmount: string;
}

export type AmountField = 'inputAmount' | 'outputAmount';

export interface AmountProblem {
  key: 'amountInvalidNumber' | 'amountNegative' | 'amountTooLarge';
  field: AmountField;
}

export const MAX_EDIT_GRAMS = 99999999.99;

export function isDirty(edits: LogEdits, loaded: LogEdits): boolean {
  return (
    edits.name !== loaded.name ||
    edits.beanName !== loaded.beanName ||
    edits.inputAmount !== loaded.inputAmount ||
    edits.outputAmount !== loaded.outputAmount ||
    edits.notes !== loaded.notes ||
    JSON.stringify(edits.events) !== JSON.stringify(loaded.events)
  );
}

// A weight is empty or a number from 0 to the maximum; anything else is refused before anything is written.
export function amountProblem(edits: Pick<LogEdits, AmountField>): AmountProblem | null {
  for (const field of ['inputAmount', 'outputAmount'] as const) {
    const read = readTypedNumber(edits[field]);
    if (read.kind === 'invalid') return { key: 'amountInvalidNumber', field };
    if (read.kind === 'number' && read.value < 0) return { key: 'amountNegative', field };
    if (read.kind === 'number' && read.value > MAX_EDIT_GRAMS) return { key: 'amountTooLarge', field };
  }
  return null;
}

// Grams for the row: two decimals, null when empty. Only called on weights that passed `amountProblem`.
export function rowGrams(text: string): number | null {
  const read = readTypedNumber(text);
  return read.kind === 'number' ? round2(read.value) : null;
}

const kg = (text: string) => round2((rowGrams(text) ?? 0) / 1000);

// Kilograms to take from green stock (charge grew) and to add to roasted stock (drop grew).
export function stockDifference(saved: SavedWeights, next: SavedWeights): { green: number; roasted: number } {
  return { green: round2(kg(next.inputAmount) - kg(saved.inputAmount)), roasted: round2(kg(next.outputAmount) - kg(saved.outputAmount)) };
}

// The first First Crack's second, rounded; null without one.
export function firstCrackOf(events: readonly RoastEvent[]): number | null {
  const found = events.find((event) => event.label === EVENT_LABELS.FIRST_CRACK);
  return found ? Math.round(found.time) : null;
}

export interface SaveRequest {
  logId: string;
  userId: string;
  coffeeId: string | null;
  edits: LogEdits;
  // The events as loaded, to tell whether First Crack moved.
  loadedEvents: readonly RoastEvent[];
  saved: SavedWeights;
}

export type SaveOutcome =
  | { kind: 'invalid'; problem: AmountProblem }
  | { kind: 'failed'; message: string; code: string }
  | { kind: 'saved'; saved: SavedWeights; stockSynced: boolean };

export async function saveLogEdits(client: SupabaseClient, request: SaveRequest): Promise<SaveOutcome> {
  const { edits } = request;
  const problem = amountProblem(edits);
  if (problem) return { kind: 'invalid', problem };

  const row: Record<string, unknown> = {
    log_name: edits.name,
    bean_name: edits.beanName,
    input_amount: rowGrams(edits.inputAmount),
    output_amount: rowGrams(edits.outputAmount),
    notes: edits.notes,
    events: edits.events,
    updated_at: new Date().toISOString(),
  };
  const firstCrack = firstCrackOf(edits.events);
  if (firstCrack !== firstCrackOf(request.loadedEvents)) row.first_crack_time = firstCrack;
  const { error } = await client.from('roasting_logs').update(row).eq('id', request.logId).eq('user_id', request.userId);
  if (error) return { kind: 'failed', message: error.message, code: error.code ?? '' };

  const next: SavedWeights = { inputAmount: edits.inputAmount, outputAmount: edits.outputAmount };
  if (!request.coffeeId) return { kind: 'saved', saved: next, stockSynced: true };
  const { green, roasted } = stockDifference(request.saved, next);
  const adjust = (field: 'green_stock' | 'roasted_stock', delta: number) =>
    client.rpc('adjust_coffee_stock', { p_coffee_id: request.coffeeId, p_field: field, p_delta: delta });

  if (green !== 0) {
    const { error: greenError } = await adjust('green_stock', -green);
    if (greenError) return { kind: 'saved', saved: request.saved, stockSynced: false };
  }
  const chargeFollowed = { inputAmount: next.inputAmount, outputAmount: request.saved.outputAmount };
  if (roasted !== 0) {
    const { error: roastedError } = await adjust('roasted_stock', roasted);
    if (roastedError) return { kind: 'saved', saved: chargeFollowed, stockSynced: false };
  }
  return { kind: 'saved', saved: next, stockSynced: true };
}
