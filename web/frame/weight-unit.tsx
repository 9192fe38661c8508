// React access to the current weight unit: one store per page, shared through context; screens outside the
// provider get grams and a setUnit that does nothing.
import { createContext, useContext, useEffect, useState, useSyncExternalStore, type ReactNode } from 'react';
import { guardedLocalStorage } from './storage';
import { createWeightUnitStore, DEFAULT_WEIGHT_SERVICE, type WeightUnitService, type WeightUnitStore } from './weight-unit-store';

const WeightUnitContext = createContext<WeightUnitStore | null>(null);

const noStore = {
  subscribe: () => () => {},
  getSnapshot: () => DEFAULT_WEIGHT_SERVICE,
};

export function WeightUnitProvider({ children }: { children: ReactNode }) {
  const [store] = useState(() => createWeightUnitStore(guardedLocalStorage));
  useEffect(() => {
    const onStorage = (event: StorageEvent) => store.onStorageChange(event.key, event.newValue);
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, [store]);
  return <WeightUnitContext.Provider value={store}>{children}</WeightUnitContext.Provider>;
}

export function useWeightUnit(): WeightUnitService {
  const store = useContext(WeightUnitContext) ?? noStore;
  return useSyncExternalStore(store.subscribe, store.getSnapshot);
}
