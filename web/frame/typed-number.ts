// Amounts, prices and weights as people type them: "15,000", " 2.5 ", "1,234.5", ".5". Anything else ("1,23",
// "2.5.1", "12kg", a lone "-") is refused rather than guessed, so a typo never becomes a different stored figure.

export type TypedNumber = { kind: 'empty' } | { kind: 'number'; value: number } | { kind: 'invalid' };

const PLAIN_OR_GROUPED = /^[+-]?(?:(?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d*)?|\.\d+)$/;

export function readTypedNumber(text: string): TypedNumber {
  const trimmed = text.trim();
  if (trimmed === '') return { kind: 'empty' };
  if (!PLAIN_OR_GROUPED.test(trimmed)) return { kind: 'invalid' };
  const value = Number(trimmed.replaceAll(',', ''));
  return Number.isFinite(value) ? { kind: 'number', value } : { kind: 'invalid' };
}

// The number typed, or null when the field is empty or not a number.
export function typedNumberOrNull(text: string): number | null {
  const read = readTypedNumber(text);
  return read.kind === 'number' ? read.value : null;
}
