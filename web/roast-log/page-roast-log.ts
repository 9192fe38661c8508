// The page's wiring of the save path: the one cloud client, guarded local storage, the browser's clock, network
// state and confirm dialog, the per-roast backup. Screens may replace any part (a styled confirm dialog).
import { backUpSavedRoast } from '../backup/local-backup';
import { createClient } from '../frame/cloud';
import type { Locale } from '../frame/locale';
import { guardedLocalStorage } from '../frame/storage';
import { discardUnreadableQueue, SYNC_LOCK_KEY } from './offline-queue';
import { createOfflineSync, type Exclusive, type OfflineSync } from './offline-sync';
import { createRoastSaver, type RoastSaveDeps, type RoastSaver } from './save-roast';
import { roastLogTexts } from './translate';

export interface PageRoastLog {
  saver: RoastSaver;
  offlineSync: OfflineSync;
}

export function pageRoastLog(locale: Locale, overrides: Partial<RoastSaveDeps> = {}): PageRoastLog {
  const client = overrides.client ?? createClient();
  const storage = overrides.storage ?? guardedLocalStorage;
  const t = overrides.t ?? roastLogTexts(locale);
  const log = overrides.log ?? ((line: string) => console.warn(line));
  discardUnreadableQueue(storage);
  const saver = createRoastSaver({
    client,
    storage,
    now: () => new Date(),
    online: () => typeof navigator === 'undefined' || navigator.onLine !== false,
    userId: async () => (await client.auth.getUser()).data.user?.id ?? null,
    confirm: async (text) => typeof window !== 'undefined' && window.confirm(text),
    t,
    uuid: () => crypto.randomUUID(),
    backup: backUpSavedRoast,
    log,
    ...overrides,
  });
  const offlineSync = createOfflineSync({ client, storage, nowMs: () => Date.now(), t, log, exclusive: webLock() });
  return { saver, offlineSync };
}

// The browser's own cross-window lock where it has one.
function webLock(): Exclusive | undefined {
  const locks = typeof navigator === 'undefined' ? undefined : navigator.locks;
  if (!locks) return undefined;
  return async <T>(work: () => Promise<T>): Promise<T | null> =>
    locks.request(SYNC_LOCK_KEY, { ifAvailable: true }, (lock) => (lock ? work() : null));
}
