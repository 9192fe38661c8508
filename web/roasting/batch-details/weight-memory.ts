// The last charge weight per machine and per machine + product, so the next roast of the same coffee starts
// with the weight used before.
import type { KeyValueStore } from '../../frame/storage';
import { normalizeProductName } from '../crema-delta/product-name';

export const WEIGHT_MEMORY_KEY = 'cl:lastInput:v1';
export const WEIGHT_MEMORY_LIMIT = 60;

export interface RememberedWeight {
  g: number;
  at: number;
}

// Placeholder names say nothing about the coffee, so the bean name stands in for them.
export function productOf(logName: string, beanName: string): string {
  const trimmed = logName.trim();
  const lower = trimmed.toLowerCase();
  const placeholder = trimmed === '' || trimmed.startsWith('#') || trimmed === '새 로스팅' || lower === 'new roast';
  return normalizeProductName(placeholder ? beanName : trimmed);
}

export function weightMemoryKeys(machine: string, logName: string, beanName: string): [string, string] {
  const name = machine.trim();
  return [`${name}|${productOf(logName, beanName)}`, `${name}|`];
}

export function readWeightMemory(storage: KeyValueStore): Record<string, RememberedWeight> {
  try {
    const parsed: unknown = JSON.parse(storage.getItem(WEIGHT_MEMORY_KEY) ?? '{}');
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, RememberedWeight>) : {};
  } catch {
    return {};
  }
}

export function rememberWeight(storage: KeyValueStore, machine: string, logName: string, beanName: string, grams: number, at: number): void {
  const memory = readWeightMemory(storage);
  for (const key of weightMemoryKeys(machine, logName, beanName)) memory[key] = { g: grams, at };
  const kept = Object.entries(memory)
    .sort(([, a], [, b]) => (Number(b?.at) || 0) - (Number(a?.at) || 0))
    .slice(0, WEIGHT_MEMORY_LIMIT);
  storage.setItem(WEIGHT_MEMORY_KEY, JSON.stringify(Object.fromEntries(kept)));
}
