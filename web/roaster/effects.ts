// What the roaster modules need from the page, passed in so they run the same under tests, in the desktop host
// and in a browser. The page frame supplies the real ones (window timers, guarded storage, the host bridge).

export interface Clock {
  now(): number;
}

export type TimerHandle = unknown;

export interface Timers {
  setTimeout(callback: () => void, ms: number): TimerHandle;
  clearTimeout(handle: TimerHandle): void;
}

// Storage as the page frame guards it. setItem may throw when the storage is full; callers that care (the
// history saved at unload) catch it, everyone else treats storage as best effort.
export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

// The desktop host's script bridge: a command name and JSON arguments in, a promise of JSON out, rejected with
// a plain text.
export interface DesktopInvoke {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
}

export interface PageEvents {
  // Called when the page becomes visible again; returns the unsubscribe.
  onVisible(listener: () => void): () => void;
  onBeforeUnload(listener: () => void): () => void;
}

export type Logger = (message: string, detail?: unknown) => void;

export const realTimers: Timers = {
  setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof globalThis.setTimeout>),
};

export const systemClock: Clock = { now: () => Date.now() };
