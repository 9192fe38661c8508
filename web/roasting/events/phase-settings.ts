// The detection settings the roaster tunes on the auto-detect panel, kept per device in local storage.
import { guardedLocalStorage, type KeyValueStore } from '../../frame/storage';

export type DropMode = 'drop' | 'temp' | 'both';

export interface PhaseSettings {
  autoChargeEnabled: boolean;
  chargeDropThreshold: number;
  autoDryEndEnabled: boolean;
  dryEndTemp: number;
  autoFirstCrackEnabled: boolean;
  firstCrackTemp: number;
  autoDropEnabled: boolean;
  dropMode: DropMode;
  dropDropThreshold: number;
  dropTemp: number;
}

export const PHASE_SETTINGS_KEY = 'roastingPhaseSettings';

export const DEFAULT_PHASE_SETTINGS: Readonly<PhaseSettings> = {
  autoChargeEnabled: true,
  chargeDropThreshold: 7,
  autoDryEndEnabled: true,
  dryEndTemp: 150,
  autoFirstCrackEnabled: false,
  firstCrackTemp: 195,
  autoDropEnabled: false,
  dropMode: 'drop',
  dropDropThreshold: 5,
  dropTemp: 205,
};

export function loadPhaseSettings(store: KeyValueStore = guardedLocalStorage): PhaseSettings {
  try {
    const stored: unknown = JSON.parse(store.getItem(PHASE_SETTINGS_KEY) ?? 'null');
    if (stored && typeof stored === 'object' && !Array.isArray(stored)) return { ...DEFAULT_PHASE_SETTINGS, ...stored };
  } catch {
    // Unreadable settings fall back to the defaults.
  }
  return { ...DEFAULT_PHASE_SETTINGS };
}

export function savePhaseSettings(settings: PhaseSettings, store: KeyValueStore = guardedLocalStorage): void {
  try {
    store.setItem(PHASE_SETTINGS_KEY, JSON.stringify(settings));
  } catch {
    // A refused write keeps the settings for this page only.
  }
}
