// React view of the cremaDelta indicator.
import { useSyncExternalStore } from 'react';
import type { CremaDeltaIndicator, CremaDeltaSnapshot } from './crema-delta-indicator';

export function useCremaDelta(indicator: CremaDeltaIndicator): CremaDeltaSnapshot {
  return useSyncExternalStore(indicator.subscribe, indicator.getSnapshot);
}
