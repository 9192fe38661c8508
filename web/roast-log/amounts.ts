// The charge and drop weights as typed in the display unit: checked, then turned into grams with two decimals.
import { round2 } from '../inventory/quantities';
import { readTypedNumber } from '../frame/typed-number';
import { unitToGrams, type WeightUnit } from '../frame/weight';

export const MAX_AMOUNT_GRAMS = 100_000_000;

export type AmountField = 'input' | 'output';

export type AmountCheck =
  | { ok: true; grams: number | null }
  | { ok: false; key: 'toast.amountInvalidNumber' | 'toast.amountNegative' | 'toast.amountTooLarge'; field: AmountField };

export function readAmount(typed: string | number | null | undefined, unit: WeightUnit, field: AmountField): AmountCheck {
  const read = readTypedNumber(typed === null || typed === undefined ? '' : String(typed));
  if (read.kind === 'empty') return { ok: true, grams: null };
  if (read.kind === 'invalid') return { ok: false, key: 'toast.amountInvalidNumber', field };
  const { value } = read;
  if (value < 0) return { ok: false, key: 'toast.amountNegative', field };
  const grams = unitToGrams(value, unit);
  if (grams >= MAX_AMOUNT_GRAMS) return { ok: false, key: 'toast.amountTooLarge', field };
  return { ok: true, grams: round2(grams) };
}

// Roasting loses weight; a drop above the charge is usually a typing slip worth a second look.
export function outputExceedsInput(inputGrams: number | null, outputGrams: number | null): boolean {
  return inputGrams !== null && outputGrams !== null && inputGrams > 0 && outputGrams > inputGrams;
}

export const gramsToKg2 = (grams: number | null): number | null => (grams === null ? null : round2(grams / 1000));
