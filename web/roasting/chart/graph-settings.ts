// The chart's settings object: defaults, which inputs it accepts, reading a stored copy, and where it is kept
// (local storage "graphSettings", and the signed-in user's cloud copy, which wins). The cloud calls come in as a
// small interface so this module stays free of the client.
import type { KeyValueStore } from '../../roaster/effects';

export const GRAPH_SETTINGS_KEY = 'graphSettings';

export type EventDisplayMode = 'bt' | 'et' | 'vertical';

export interface GraphSettings {
  minTime: number;
  maxTime: number;
  minTemp: number;
  maxTemp: number;
  minRor: number;
  maxRor: number;
  rorInterval: number;
  rorStepSize: number;
  updateInterval: number;
  btColor: string;
  etColor: string;
  btRorColor: string;
  etRorColor: string;
  btRorTrendRisingColor: string;
  etRorTrendRisingColor: string;
  btRorTrendFallingColor: string;
  etRorTrendFallingColor: string;
  autoExtendTime: boolean;
  autoExtendTemp: boolean;
  autoExtendRor: boolean;
  autoExtendTimeStep: number;
  autoExtendTempStep: number;
  autoExtendRorStep: number;
  eventDisplayMode: EventDisplayMode;
  alertLeadSec: number;
  alertSoundEnabled: boolean;
}

export const DEFAULT_GRAPH_SETTINGS: Readonly<GraphSettings> = Object.freeze({
  minTime: -60,
  maxTime: 900,
  minTemp: 70,
  maxTemp: 300,
  minRor: -10,
  maxRor: 30,
  rorInterval: 60,
  rorStepSize: 1,
  updateInterval: 0.5,
  btColor: '#EF5B54',
  etColor: '#f97316',
  btRorColor: '#3b82f6',
  etRorColor: '#f97316',
  btRorTrendRisingColor: '#22c55e',
  etRorTrendRisingColor: '#22c55e',
  btRorTrendFallingColor: '#EF5B54',
  etRorTrendFallingColor: '#EF5B54',
  autoExtendTime: true,
  autoExtendTemp: true,
  autoExtendRor: true,
  autoExtendTimeStep: 300,
  autoExtendTempStep: 50,
  autoExtendRorStep: 10,
  eventDisplayMode: 'bt',
  alertLeadSec: 60,
  alertSoundEnabled: true,
});

// Objects saved before ET RoR had its own colour get purple rather than the ET orange.
export const LEGACY_ET_ROR_COLOR = '#a855f7';

export type GraphSettingKey = keyof GraphSettings;
type Check = (value: unknown, s: GraphSettings) => boolean;

const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const between = (lo: number, hi: number): Check => (v) => isNumber(v) && v >= lo && v <= hi;
const isColor: Check = (v) => typeof v === 'string' && /^#[0-9a-fA-F]{6}$/.test(v);
const isSwitch: Check = (v) => typeof v === 'boolean';

const CHECKS: Record<GraphSettingKey, Check> = {
  minTime: (v, s) => isNumber(v) && v < s.maxTime,
  maxTime: (v, s) => isNumber(v) && v >= 60 && v > s.minTime,
  minTemp: (v, s) => isNumber(v) && v < s.maxTemp,
  maxTemp: (v, s) => isNumber(v) && v > s.minTemp,
  minRor: (v, s) => isNumber(v) && v < s.maxRor,
  maxRor: (v, s) => isNumber(v) && v > s.minRor,
  rorInterval: between(1, 120),
  rorStepSize: between(1, 30),
  updateInterval: between(0.1, 1),
  btColor: isColor,
  etColor: isColor,
  btRorColor: isColor,
  etRorColor: isColor,
  btRorTrendRisingColor: isColor,
  etRorTrendRisingColor: isColor,
  btRorTrendFallingColor: isColor,
  etRorTrendFallingColor: isColor,
  autoExtendTime: isSwitch,
  autoExtendTemp: isSwitch,
  autoExtendRor: isSwitch,
  autoExtendTimeStep: between(1, 1800),
  autoExtendTempStep: between(1, 100),
  autoExtendRorStep: between(1, 50),
  eventDisplayMode: (v) => v === 'bt' || v === 'et' || v === 'vertical',
  alertLeadSec: (v) => v === 30 || v === 60 || v === 90 || v === 120,
  alertSoundEnabled: isSwitch,
};

const RANGE_SWITCH: Partial<Record<GraphSettingKey, GraphSettingKey>> = {
  minTime: 'autoExtendTime',
  maxTime: 'autoExtendTime',
  minTemp: 'autoExtendTemp',
  maxTemp: 'autoExtendTemp',
  minRor: 'autoExtendRor',
  maxRor: 'autoExtendRor',
};

// One edit from the panel. Invalid input leaves the settings as they were; a range the user sets by hand stops
// following the curve, so its auto-extend switch goes off.
export function editGraphSetting(current: GraphSettings, key: GraphSettingKey, value: unknown): GraphSettings {
  if (!(key in CHECKS) || !CHECKS[key](value, current)) return current;
  const next = { ...current, [key]: value } as GraphSettings;
  const autoSwitch = RANGE_SWITCH[key];
  if (autoSwitch) (next as unknown as Record<string, unknown>)[autoSwitch] = false;
  return next;
}

// A stored copy: every key that is missing or unreadable takes its default; range pairs that contradict each
// other fall back together.
export function readGraphSettings(raw: unknown): GraphSettings {
  const source = raw && typeof raw === 'object' && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {};
  const next: GraphSettings = { ...DEFAULT_GRAPH_SETTINGS };
  if (raw && typeof raw === 'object' && !('etRorColor' in source)) next.etRorColor = LEGACY_ET_ROR_COLOR;
  const record = next as unknown as Record<string, unknown>;
  for (const key of Object.keys(CHECKS) as GraphSettingKey[]) {
    if (key in source && !(key in RANGE_SWITCH) && CHECKS[key](source[key], next)) record[key] = source[key];
  }
  for (const [lo, hi] of [['minTime', 'maxTime'], ['minTemp', 'maxTemp'], ['minRor', 'maxRor']] as const) {
    const a = source[lo] ?? next[lo];
    const b = source[hi] ?? next[hi];
    const pair = { ...next, [lo]: a, [hi]: b };
    if (CHECKS[lo](a, pair) && CHECKS[hi](b, pair)) {
      next[lo] = a as number;
      next[hi] = b as number;
    }
  }
  return next;
}

function parseStored(text: string | null): GraphSettings | null {
  if (!text) return null;
  try {
    return readGraphSettings(JSON.parse(text));
  } catch {
    return null;
  }
}

// The settings as last kept on this device, or the defaults: what a new roast starts from.
export function storedGraphSettings(local: KeyValueStore): GraphSettings {
  let stored: GraphSettings | null = null;
  try {
    stored = parseStored(local.getItem(GRAPH_SETTINGS_KEY));
  } catch {
    stored = null;
  }
  return stored ?? { ...DEFAULT_GRAPH_SETTINGS };
}

export interface GraphSettingsCloud {
  load(): Promise<Record<string, unknown> | null>;
  save(settings: GraphSettings): Promise<boolean>;
}

export interface GraphSettingsStores {
  local: KeyValueStore;
  // Absent when nobody is signed in.
  cloud?: GraphSettingsCloud | null;
}

// The local copy at once, then the cloud copy when there is one; the cloud copy also replaces the local one.
// `apply` is called once per copy found; failures of either copy are ignored.
export async function loadGraphSettings(stores: GraphSettingsStores, apply: (settings: GraphSettings) => void): Promise<void> {
  let local: GraphSettings | null = null;
  try {
    local = parseStored(stores.local.getItem(GRAPH_SETTINGS_KEY));
  } catch {
    local = null;
  }
  if (local) apply(local);
  if (!stores.cloud) return;
  let remote: Record<string, unknown> | null = null;
  try {
    remote = await stores.cloud.load();
  } catch {
    return;
  }
  if (!remote || typeof remote !== 'object') return;
  const settings = readGraphSettings(remote);
  writeLocal(stores.local, settings);
  apply(settings);
}

function writeLocal(local: KeyValueStore, settings: GraphSettings): void {
  try {
    local.setItem(GRAPH_SETTINGS_KEY, JSON.stringify(settings));
  } catch {
    // Storage is best effort; the cloud copy still holds the settings.
  }
}

// Both copies; resolves with whether the cloud accepted it (true without a cloud). The caller shows the toast.
export async function storeGraphSettings(stores: GraphSettingsStores, settings: GraphSettings): Promise<boolean> {
  writeLocal(stores.local, settings);
  if (!stores.cloud) return true;
  try {
    return await stores.cloud.save(settings);
  } catch {
    return false;
  }
}

export const SETTINGS_SAVED_KEY = 'roastingLog.toast.settingsSaved';
