// The engine's settings: defaults, accepted ranges and the constants the rest of the live screen shares.

export const DEFAULT_UPDATE_INTERVAL = 0.5;
export const ROR_INTERVAL = 60;
export const AUTO_SAVE_INTERVAL = 10;
export const AUTO_SAVE_INTERVALS = [5, 10, 30, 60] as const;
export const PRE_ROAST_HISTORY_DURATION_MS = 120_000;
export const PRE_ROAST_HISTORY_STORED = 500;
export const CONNECTION_POLL_MS = 1000;

export interface SessionSettings {
  // Tick period, seconds.
  updateInterval: number;
  // RoR look-back, seconds.
  rorInterval: number;
  rorSmoothing: boolean;
  rorSmoothingWindow: number;
  tempSmoothing: boolean;
  tempSmoothingWindow: number;
  // Seconds between crash-recovery snapshots.
  autoSaveInterval: number;
}

export const DEFAULT_SESSION_SETTINGS: Readonly<SessionSettings> = {
  updateInterval: DEFAULT_UPDATE_INTERVAL,
  rorInterval: ROR_INTERVAL,
  rorSmoothing: true,
  rorSmoothingWindow: 5,
  tempSmoothing: false,
  tempSmoothingWindow: 3,
  autoSaveInterval: AUTO_SAVE_INTERVAL,
};

function within(value: unknown, min: number, max: number, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? Math.min(max, Math.max(min, value)) : fallback;
}

// Out-of-range values are pulled into range; values of the wrong kind keep the current setting.
export function mergeSettings(current: SessionSettings, change: Partial<SessionSettings>): SessionSettings {
  const autoSave = change.autoSaveInterval;
  return {
    updateInterval: within(change.updateInterval, 0.1, 1, current.updateInterval),
    rorInterval: within(change.rorInterval, 1, 120, current.rorInterval),
    rorSmoothing: typeof change.rorSmoothing === 'boolean' ? change.rorSmoothing : current.rorSmoothing,
    rorSmoothingWindow: Math.round(within(change.rorSmoothingWindow, 1, 20, current.rorSmoothingWindow)),
    tempSmoothing: typeof change.tempSmoothing === 'boolean' ? change.tempSmoothing : current.tempSmoothing,
    tempSmoothingWindow: Math.round(within(change.tempSmoothingWindow, 1, 20, current.tempSmoothingWindow)),
    autoSaveInterval: AUTO_SAVE_INTERVALS.some((v) => v === autoSave) ? (autoSave as number) : current.autoSaveInterval,
  };
}
