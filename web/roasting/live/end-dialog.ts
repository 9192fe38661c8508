// What the End dialog asks before saving: a warning when the batch says nothing about the roast, and a quick
// field for the charge weight when only the drop weight was given.
import { typedNumberOrNull } from '../../frame/typed-number';

export interface EndDialogForm {
  beanName: string;
  inputAmount: string;
  outputAmount: string;
}

export type EndDialogPrompt = 'missingInfo' | 'quickInput' | null;

const given = (text: string) => text.trim() !== '';

export function endDialogPrompt(form: EndDialogForm): EndDialogPrompt {
  const bean = given(form.beanName);
  const input = given(form.inputAmount);
  const output = given(form.outputAmount);
  if (!bean && !input && !output) return 'missingInfo';
  if (output && !input) return 'quickInput';
  return null;
}

export type QuickInput = { kind: 'empty' } | { kind: 'charge'; amount: string } | { kind: 'invalid' };

// A positive number becomes the charge weight; an empty field saves without one.
export function readQuickInput(text: string): QuickInput {
  const trimmed = text.trim();
  if (trimmed === '') return { kind: 'empty' };
  const value = typedNumberOrNull(trimmed) ?? NaN;
  return value > 0 ? { kind: 'charge', amount: trimmed } : { kind: 'invalid' };
}
