// The current weight unit of the whole application: read once from local storage, changed by setUnit, and
// adopted at once when another window of the application stores a new one.
import { type KeyValueStore } from './storage';
import { formatWeight, formatWeightKg, isWeightUnit, type WeightFormatOptions, type WeightUnit } from './weight';

export const WEIGHT_UNIT_KEY = 'weightUnit';

type WeightInput = Parameters<typeof formatWeight>[0];

export interface WeightUnitService {
  unit: WeightUnit;
  setUnit(unit: WeightUnit): void;
  fmt(grams: WeightInput, options?: WeightFormatOptions): string;
  fmtKg(kilograms: WeightInput, options?: WeightFormatOptions): string;
}

export interface WeightUnitStore {
  getSnapshot(): WeightUnitService;
  subscribe(listener: () => void): () => void;
  setUnit(unit: WeightUnit): void;
  // Storage-change notifications from other windows (the window's "storage" event).
  onStorageChange(key: string | null, value: string | null): void;
}

export function serviceFor(unit: WeightUnit, setUnit: (unit: WeightUnit) => void): WeightUnitService {
  return {
    unit,
    setUnit,
    fmt: (grams, options) => formatWeight(grams, unit, options),
    fmtKg: (kilograms, options) => formatWeightKg(kilograms, unit, options),
  };
}

// What screens outside the service's reach get: grams, and a setUnit that does nothing.
export const DEFAULT_WEIGHT_SERVICE: WeightUnitService = serviceFor('g', () => {});

export function createWeightUnitStore(storage: KeyValueStore): WeightUnitStore {
  const listeners = new Set<() => void>();
  const stored = storage.getItem(WEIGHT_UNIT_KEY);
  let snapshot: WeightUnitService;

  const adopt = (unit: WeightUnit) => {
    if (unit === snapshot.unit) return;
    snapshot = serviceFor(unit, setUnit);
    listeners.forEach((listener) => listener());
  };

  function setUnit(unit: WeightUnit) {
    if (!isWeightUnit(unit)) return;
    adopt(unit);
    storage.setItem(WEIGHT_UNIT_KEY, unit);
  }

  snapshot = serviceFor(isWeightUnit(stored) ? stored : 'g', setUnit);

  return {
    getSnapshot: () => snapshot,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    setUnit,
    onStorageChange(key, value) {
      if (key === WEIGHT_UNIT_KEY && isWeightUnit(value)) adopt(value);
    },
  };
}
