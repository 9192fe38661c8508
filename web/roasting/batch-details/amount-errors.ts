// What is wrong with the typed charge and drop weights, said at the field: a figure the reader refuses, a
// negative one, or a drop above the charge (roasting loses weight, so that is almost always a slip).
import { readTypedNumber } from '../../frame/typed-number';

export type AmountError =
  | { key: 'toast.amountInvalidNumber' | 'toast.amountNegative'; label: 'input' | 'output' }
  | { key: 'info.outputAboveInput' };

export interface AmountErrors {
  input: AmountError | null;
  output: AmountError | null;
}

function fieldError(text: string, label: 'input' | 'output'): { error: AmountError | null; value: number | null } {
  const read = readTypedNumber(text);
  if (read.kind === 'empty') return { error: null, value: null };
  if (read.kind === 'invalid') return { error: { key: 'toast.amountInvalidNumber', label }, value: null };
  if (read.value < 0) return { error: { key: 'toast.amountNegative', label }, value: null };
  return { error: null, value: read.value };
}

export function amountErrors(inputAmount: string, outputAmount: string): AmountErrors {
  const input = fieldError(inputAmount, 'input');
  const output = fieldError(outputAmount, 'output');
  const above = input.value !== null && output.value !== null && input.value > 0 && output.value > input.value;
  return { input: input.error, output: output.error ?? (above ? { key: 'info.outputAboveInput' } : null) };
}
