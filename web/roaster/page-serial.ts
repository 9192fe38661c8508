// The page session's one serial roaster link. Every screen takes it from here, so two screens never open two
// transports; this is also the one place where SimpleSerial meets the real window (timers, storage, events).
import { desktopHost } from '../frame/desktop-host';
import { readSession } from '../frame/storage';
import { realTimers, systemClock, type KeyValueStore, type PageEvents } from './effects';
import type { WebSerial } from './serial-ports';
import { SimpleSerial } from './simple-serial';

let instance: SimpleSerial | null = null;

// Reads are guarded like every storage access; writes reach the real storage so that a full one throws, which
// the history saved at unload needs in order to try a shorter tail.
const sessionStore: KeyValueStore = {
  getItem: readSession,
  setItem: (key, value) => window.sessionStorage.setItem(key, value),
  removeItem: (key) => {
    try {
      window.sessionStorage.removeItem(key);
    } catch {
      // Nothing stored means nothing to remove.
    }
  },
};

const pageEvents: PageEvents = {
  onVisible(listener) {
    const handler = () => {
      if (document.visibilityState === 'visible') listener();
    };
    document.addEventListener('visibilitychange', handler);
    return () => document.removeEventListener('visibilitychange', handler);
  },
  onBeforeUnload(listener) {
    window.addEventListener('beforeunload', listener);
    return () => window.removeEventListener('beforeunload', listener);
  },
};

const webSerial = (): WebSerial | null => (navigator as Navigator & { serial?: WebSerial }).serial ?? null;

export function getSimpleSerial(): SimpleSerial {
  if (!instance) {
    instance = new SimpleSerial({
      clock: systemClock,
      timers: realTimers,
      desktopHost,
      webSerial,
      sessionStore,
      page: pageEvents,
      log: (message, detail) => console.warn(message, detail),
    });
    void instance.initialize();
  }
  return instance;
}

// Asked without creating the link: a page that never used it has no serial connection.
export function pageSerialConnected(): boolean {
  return instance?.isConnected() ?? false;
}
