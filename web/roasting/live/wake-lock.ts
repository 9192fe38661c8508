// The screen wake lock of a page: held while the session wants it, asked for again when the page comes back
// into view (browsers drop it when a page is hidden). Where the platform has none, nothing happens.
import type { WakeLock } from '../session/effects';

interface Sentinel {
  release(): Promise<void>;
}

export interface WakeLockPlatform {
  request: (() => Promise<Sentinel>) | null;
  hidden: () => boolean;
  onVisibility: (listener: () => void) => () => void;
}

export function browserWakeLockPlatform(): WakeLockPlatform {
  const api = (navigator as Navigator & { wakeLock?: { request(type: 'screen'): Promise<Sentinel> } }).wakeLock;
  return {
    request: api ? () => api.request('screen') : null,
    hidden: () => document.hidden,
    onVisibility: (listener) => {
      document.addEventListener('visibilitychange', listener);
      return () => document.removeEventListener('visibilitychange', listener);
    },
  };
}

export function pageWakeLock(platform: WakeLockPlatform): WakeLock & { dispose(): void } {
  let wanted = false;
  let sentinel: Sentinel | null = null;
  const acquire = () => {
    if (!platform.request || sentinel || platform.hidden()) return;
    platform
      .request()
      .then((held) => {
        if (wanted && !sentinel) sentinel = held;
        else void held.release();
      })
      .catch(() => {
        // Refused (battery saver, no user gesture yet): the roast runs without it.
      });
  };
  const stopWatching = platform.onVisibility(() => {
    if (platform.hidden()) sentinel = null;
    else if (wanted) acquire();
  });
  return {
    request() {
      wanted = true;
      acquire();
    },
    release() {
      wanted = false;
      void sentinel?.release().catch(() => {});
      sentinel = null;
    },
    dispose() {
      this.release();
      stopWatching();
    },
  };
}
