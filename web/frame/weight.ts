// Weight units: the three units a user can pick and the conversion and display rules every weight on screen
// goes through. Stored weights never change unit; only input and display convert.

export const WEIGHT_UNITS = ['g', 'kg', 'oz'] as const;
export type WeightUnit = (typeof WEIGHT_UNITS)[number];

export const WEIGHT_UNIT_LABELS: Readonly<Record<WeightUnit, string>> = { g: 'g', kg: 'kg', oz: 'oz' };

const GRAMS_PER: Readonly<Record<WeightUnit, number>> = { g: 1, kg: 1000, oz: 28.349523125 };
const DEFAULT_DECIMALS: Readonly<Record<WeightUnit, number>> = { g: 0, kg: 2, oz: 1 };

export function isWeightUnit(value: unknown): value is WeightUnit {
  return typeof value === 'string' && (WEIGHT_UNITS as readonly string[]).includes(value);
}

export function gramsTo(grams: number, unit: WeightUnit): number {
  return unit === 'g' ? grams : grams / GRAMS_PER[unit];
}

export function unitToGrams(value: number, unit: WeightUnit): number {
  return unit === 'g' ? value : value * GRAMS_PER[unit];
}

export interface WeightFormatOptions {
  decimals?: number;
  empty?: string;
  suffix?: boolean;
}

type WeightInput = number | string | null | undefined;

function toNumber(value: WeightInput): number | null {
  if (value === null || value === undefined) return null;
  const number = typeof value === 'string' ? (value.trim() === '' ? NaN : Number(value)) : value;
  return Number.isFinite(number) ? number : null;
}

export function formatWeight(grams: WeightInput, unit: WeightUnit, options: WeightFormatOptions = {}): string {
  const value = toNumber(grams);
  if (value === null) return options.empty ?? '-';
  const digits = new Intl.NumberFormat('en-US', {
    minimumFractionDigits: 0,
    maximumFractionDigits: options.decimals ?? DEFAULT_DECIMALS[unit],
  }).format(gramsTo(value, unit));
  // Rounding a tiny negative to zero would otherwise show "-0".
  const text = digits === '-0' ? '0' : digits;
  return options.suffix === false ? text : `${text}${WEIGHT_UNIT_LABELS[unit]}`;
}

export function formatWeightKg(kilograms: WeightInput, unit: WeightUnit, options: WeightFormatOptions = {}): string {
  const value = toNumber(kilograms);
  if (value === null) return options.empty ?? '-';
  return formatWeight(value * 1000, unit, options);
}
