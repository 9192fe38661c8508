// Reading a viewed log's numbers for display: weights held as text, and temperatures where 0 means not recorded.
import type { ViewedLog } from '../../../roast-log/viewer/viewed-log';

// Grams from the text of a weight field; null when empty or not a number.
export function gramsOf(text: string): number | null {
  if (text.trim() === '') return null;
  const grams = Number(text);
  return Number.isFinite(grams) ? grams : null;
}

export function logWeights(log: Pick<ViewedLog, 'inputAmount' | 'outputAmount'>): { chargeG: number | null; dropG: number | null } {
  return { chargeG: gramsOf(log.inputAmount), dropG: gramsOf(log.outputAmount) };
}

export function temperatureText(celsius: number | null | undefined): string {
  return celsius ? `${celsius}°C` : '-';
}

export function percentText(value: number | null): string {
  return value === null ? '-' : `${value.toFixed(1)}%`;
}
