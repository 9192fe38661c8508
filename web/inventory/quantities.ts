// Stock figures are kilograms with two decimals; typed figures are read from their leading decimal number, so
// "12kg" is 12 and text that does not start with a number is no number at all.

export function round2(value: number): number {
  // The epsilon keeps 1.005 from rounding down through its binary representation.
  return Math.round((value + Math.sign(value) * Number.EPSILON) * 100) / 100;
}

export function readLeadingNumber(text: string): number | null {
  const match = /^\s*([+-]?(?:\d+\.?\d*|\.\d+))/.exec(text);
  if (!match) return null;
  const value = Number.parseFloat(match[1]);
  return Number.isFinite(value) ? value : null;
}

export function gramsToKg(grams: number): number {
  return round2(grams / 1000);
}

export { localDate } from '../frame/intl';

export function formatWon(amount: number): string {
  return `₩${Math.round(amount).toLocaleString('ko-KR')}`;
}
