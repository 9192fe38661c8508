// React view of the event and phase bookkeeping.
import { useSyncExternalStore } from 'react';
import type { RoastEvents, RoastEventsSnapshot } from './roast-events';

export function useRoastEvents(events: RoastEvents): RoastEventsSnapshot {
  return useSyncExternalStore(events.subscribe, events.getSnapshot);
}
