// The indicator's tuning, edited from the chip's popover and kept per device.
import { guardedLocalStorage, type KeyValueStore } from '../../frame/storage';

export interface CremaDeltaConfig {
  despikeWinSec: number;
  smoothTauSec: number;
  rorWinSec: number;
  deadbandCpm: number;
  thetaFlatCpm: number;
  etStallCeilCpm: number;
  // Intensity at which the colour reaches yellow, orange and red.
  colorStopsCpm: [number, number, number];
}

export const CREMA_DELTA_CONFIG_KEY = 'cremaDeltaConfig';

export const DEFAULT_CREMA_DELTA_CONFIG: Readonly<CremaDeltaConfig> = {
  despikeWinSec: 5,
  smoothTauSec: 6,
  rorWinSec: 9,
  deadbandCpm: 1,
  thetaFlatCpm: 1,
  etStallCeilCpm: 0,
  colorStopsCpm: [2.5, 6, 10],
};

// Popover steps per field.
export const CREMA_DELTA_CONFIG_STEPS: Readonly<Record<keyof CremaDeltaConfig, number>> = {
  despikeWinSec: 1,
  smoothTauSec: 1,
  rorWinSec: 1,
  deadbandCpm: 0.1,
  thetaFlatCpm: 0.1,
  etStallCeilCpm: 0.1,
  colorStopsCpm: 0.5,
};

export function loadCremaDeltaConfig(store: KeyValueStore = guardedLocalStorage): CremaDeltaConfig {
  try {
    const stored: unknown = JSON.parse(store.getItem(CREMA_DELTA_CONFIG_KEY) ?? 'null');
    if (stored && typeof stored === 'object' && !Array.isArray(stored)) {
      const merged = { ...DEFAULT_CREMA_DELTA_CONFIG, ...stored } as CremaDeltaConfig;
      return { ...merged, colorStopsCpm: [...merged.colorStopsCpm] as CremaDeltaConfig['colorStopsCpm'] };
    }
  } catch {
    // Unreadable parameters fall back to the defaults.
  }
  return { ...DEFAULT_CREMA_DELTA_CONFIG, colorStopsCpm: [...DEFAULT_CREMA_DELTA_CONFIG.colorStopsCpm] };
}

export function saveCremaDeltaConfig(config: CremaDeltaConfig, store: KeyValueStore = guardedLocalStorage): void {
  try {
    store.setItem(CREMA_DELTA_CONFIG_KEY, JSON.stringify(config));
  } catch {
    // Failing writes are ignored; the running engine already has the values.
  }
}
