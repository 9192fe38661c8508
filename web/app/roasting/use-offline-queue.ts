// The offline queue's size, its synchronisation triggers and the browser's network state.
import { useCallback, useEffect, useRef, useState } from 'react';
import { guardedLocalStorage } from '../../frame/storage';
import { pendingCount } from '../../roast-log/offline-queue';
import type { LiveRoast } from '../../roasting/live/live-roast';

export function useOfflineQueue(live: LiveRoast | null, sync: () => Promise<void>) {
  const [online, setOnline] = useState(() => navigator.onLine !== false);
  const [pending, setPending] = useState(() => pendingCount(guardedLocalStorage));
  const refresh = useCallback(() => setPending(pendingCount(guardedLocalStorage)), []);
  const syncRef = useRef(sync);
  syncRef.current = sync;
  const liveRef = useRef(live);
  liveRef.current = live;
  const runSync = useCallback(async () => {
    await syncRef.current();
    refresh();
  }, [refresh]);

  useEffect(() => {
    const recording = () => {
      const s = liveRef.current?.session.getSnapshot();
      return Boolean(s && (s.roasting || s.monitoring || s.ending));
    };
    const onOnline = () => {
      setOnline(true);
      liveRef.current?.session.setOnline(true);
      if (pendingCount(guardedLocalStorage) > 0 && !recording()) void runSync();
    };
    const onOffline = () => {
      setOnline(false);
      liveRef.current?.session.setOnline(false);
    };
    window.addEventListener('online', onOnline);
    window.addEventListener('offline', onOffline);
    if (navigator.onLine !== false && pendingCount(guardedLocalStorage) > 0) void runSync();
    return () => {
      window.removeEventListener('online', onOnline);
      window.removeEventListener('offline', onOffline);
    };
  }, [runSync]);

  return { online, pending, refresh, runSync };
}
