// What the session engine needs from the page, passed in so the engine runs the same under tests and in the page:
// time, timers, storage, randomness, the screen wake lock and the connection state of the shared data sources.
// The page's real ones are made in app/roasting/page-session-effects.ts.
import type { Clock, KeyValueStore, Timers } from '../../roaster/effects';

export type { Clock, KeyValueStore, Timers } from '../../roaster/effects';

export interface WakeLock {
  request(): void;
  release(): void;
}

// The serial manager and the bridge client own their connections; the engine only asks.
export interface SharedConnections {
  serialConnected(): boolean;
  bridgeConnected(): boolean;
}

export interface SessionEffects {
  clock: Clock;
  timers: Timers;
  local: KeyValueStore;
  session: KeyValueStore;
  // Uniform in [0, 1).
  random: () => number;
  uuid: () => string;
  wakeLock: WakeLock;
  connections: SharedConnections;
  log: (message: string, detail?: unknown) => void;
}

// A repeating timer on top of one-shot timers; the returned function stops it.
export function every(timers: Timers, ms: number, callback: () => void): () => void {
  let handle = timers.setTimeout(function fire() {
    handle = timers.setTimeout(fire, ms);
    callback();
  }, ms);
  return () => timers.clearTimeout(handle);
}
