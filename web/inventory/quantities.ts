// Stock figures are kilograms with two decimals, rounded exactly as the database rounds them; money in won.

// Two decimals the way PostgreSQL rounds numeric: on the decimal figure as written (2.135 is 2.14, although the
// double nearest 2.135 lies just below it), halves away from zero. Page and database must agree to the hundredth,
// or a coffee and its lot drift apart.
export function round2(value: number): number {
  if (!Number.isFinite(value)) return value;
  const [mantissa, exponent = '0'] = String(Math.abs(value)).split('e');
  const hundredths = Math.round(Number(`${mantissa}e${Number(exponent) + 2}`));
  const rounded = Number(`${hundredths}e-2`);
  return value < 0 && rounded !== 0 ? -rounded : rounded;
}

export function gramsToKg(grams: number): number {
  return round2(grams / 1000);
}

export { localDate } from '../frame/intl';

export function formatWon(amount: number): string {
  return `₩${Math.round(amount).toLocaleString('ko-KR')}`;
}
