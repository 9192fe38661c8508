// The machine selected on the dashboard, remembered in the browser under two keys the two roasting screens
// read, and the last serial setup a browser port was tried with.
import { guardedLocalStorage, type KeyValueStore } from '../frame/storage';
import type { PollConfig } from '../roaster/modbus-poller';

export const ACTIVE_ROASTER_KEY = 'activeRoasterId';
export const LIVE_MONITOR_MACHINE_KEY = 'liveMonitorMachineId';
export const ROASTER_CONFIG_KEY = 'roasterConfig';

export function rememberActiveMachine(id: string, store: KeyValueStore = guardedLocalStorage): void {
  store.setItem(ACTIVE_ROASTER_KEY, id);
  store.setItem(LIVE_MONITOR_MACHINE_KEY, id);
}

export function forgetActiveMachine(store: KeyValueStore = guardedLocalStorage): void {
  store.removeItem(ACTIVE_ROASTER_KEY);
  store.removeItem(LIVE_MONITOR_MACHINE_KEY);
}

// Selecting the selected machine again clears the selection. Returns the selection now in force.
export function toggleActiveMachine(current: string | null, id: string, store: KeyValueStore = guardedLocalStorage): string | null {
  if (current === id) {
    forgetActiveMachine(store);
    return null;
  }
  rememberActiveMachine(id, store);
  return id;
}

// The live screen's preselection: the remembered machine, only when it is one of the user's.
export function preselectedMachineId(ownIds: readonly string[], store: KeyValueStore = guardedLocalStorage): string | null {
  const id = store.getItem(ACTIVE_ROASTER_KEY) || store.getItem(LIVE_MONITOR_MACHINE_KEY);
  return id && ownIds.includes(id) ? id : null;
}

export function saveLastSerialSetup(config: PollConfig, store: KeyValueStore = guardedLocalStorage): void {
  store.setItem(ROASTER_CONFIG_KEY, JSON.stringify(config));
}

export function loadLastSerialSetup(store: KeyValueStore = guardedLocalStorage): PollConfig | null {
  const text = store.getItem(ROASTER_CONFIG_KEY);
  if (!text) return null;
  try {
    const value: unknown = JSON.parse(text);
    return value && typeof value === 'object' && typeof (value as PollConfig).baudRate === 'number' ? (value as PollConfig) : null;
  } catch {
    return null;
  }
}
