// Figures the batch tab shows beside the form: weight loss, the chosen coffee's roast history, and the cost box.
import { typedNumberOrNull } from '../../frame/typed-number';
import { unitToGrams, type WeightUnit } from '../../frame/weight';
import { greenCost, pricePerKg, roastedCostPerKg, type Pricing } from '../../inventory/green-cost';
import type { CoffeeEntry, HistoryLog, LotEntry } from './batch-lists';

const typedNumber = (text: string): number => typedNumberOrNull(text) ?? NaN;

// Null when there is no drop weight to compare; "-" alone when the charge gives nothing to divide by.
export function weightLossText(inputAmount: string, outputAmount: string): string | null {
  const output = typedNumber(outputAmount);
  if (!Number.isFinite(output)) return null;
  const input = typedNumber(inputAmount);
  if (!(input > 0)) return '-';
  const loss = ((input - output) / input) * 100;
  const text = `${Math.abs(loss).toFixed(1)}%`;
  if (text === '0.0%') return text;
  return loss > 0 ? `-${text}` : `+${text}`;
}

export function inputAmountMissing(inputAmount: string, outputAmount: string): boolean {
  return inputAmount.trim() === '' && outputAmount.trim() !== '';
}

export interface ProductHistory {
  count: number;
  firstCrackTime: number | null;
  inputTemp: number | null;
  elapsedTime: number | null;
}

function mean(values: readonly (number | null)[]): number | null {
  const finite = values.filter((v): v is number => typeof v === 'number' && Number.isFinite(v));
  return finite.length === 0 ? null : finite.reduce((sum, v) => sum + v, 0) / finite.length;
}

export function productHistory(logs: readonly HistoryLog[]): ProductHistory | null {
  if (logs.length === 0) return null;
  return {
    count: logs.length,
    firstCrackTime: mean(logs.map((l) => l.first_crack_time)),
    inputTemp: mean(logs.map((l) => l.input_temp)),
    elapsedTime: mean(logs.map((l) => l.elapsed_time)),
  };
}

export type CostBox =
  | { kind: 'hidden' }
  | { kind: 'needsPrice' }
  | { kind: 'cost'; pricePerKg: number; green: number; roastedPerKg: number | null };

export function costBox(
  coffee: CoffeeEntry | undefined,
  lot: LotEntry | undefined,
  inputAmount: string,
  outputAmount: string,
  unit: WeightUnit,
): CostBox {
  const input = typedNumber(inputAmount);
  if ((!coffee && !lot) || !(input > 0)) return { kind: 'hidden' };
  const pricing = { lotUnitPrice: lot?.unit_price, coffeePrice: coffee?.price };
  const price = pricePerKg(pricing);
  if (price === null) return { kind: 'needsPrice' };
  const inputGrams = unitToGrams(input, unit);
  const green = greenCost(inputGrams, pricing) ?? 0;
  const output = typedNumber(outputAmount);
  const outputGrams = Number.isFinite(output) ? unitToGrams(output, unit) : null;
  return { kind: 'cost', pricePerKg: price, green, roastedPerKg: roastedCostPerKg(green, inputGrams, outputGrams) };
}

// What the save needs to state the roast's green cost.
export function pricingFor(
  form: { selectedCoffeeId: string | null; selectedLotId: string | null },
  lists: { coffees: readonly CoffeeEntry[]; lots: readonly LotEntry[] },
): Pricing {
  const coffee = lists.coffees.find((c) => c.id === form.selectedCoffeeId);
  const lot = lists.lots.find((l) => l.id === form.selectedLotId);
  return { lotUnitPrice: lot?.unit_price ?? null, coffeePrice: coffee?.price ?? null };
}
