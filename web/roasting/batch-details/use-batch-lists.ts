// Loads the batch tab's lists once per source and the chosen coffee's history whenever the coffee changes.
import { useCallback, useEffect, useState } from 'react';
import type { BatchListSource, CoffeeEntry, HistoryLog, LotEntry } from './batch-lists';

export interface BatchLists {
  coffees: CoffeeEntry[];
  lots: LotEntry[];
  // The chosen coffee's visible roasts; empty without a coffee.
  history: HistoryLog[];
  // The coffee list has answered (an empty list then means the user has none).
  loaded: boolean;
}

export interface ReloadableBatchLists extends BatchLists {
  // Reads the coffees and lots again (after a save registered a bean or moved stock).
  reload: () => void;
}

export const EMPTY_BATCH_LISTS: BatchLists = { coffees: [], lots: [], history: [], loaded: false };

const emptyOnFailure = <T,>(read: () => Promise<T[]>): Promise<T[]> => read().catch(() => []);

// `source` must keep its identity between renders (useMemo), or the lists reload every render.
export function useBatchLists(source: BatchListSource | null, coffeeId: string | null): ReloadableBatchLists {
  const [lists, setLists] = useState<Omit<BatchLists, 'history'>>(EMPTY_BATCH_LISTS);
  const [version, setVersion] = useState(0);
  const reload = useCallback(() => setVersion((v) => v + 1), []);
  const [history, setHistory] = useState<{ coffeeId: string; logs: HistoryLog[] } | null>(null);

  useEffect(() => {
    if (!source) return;
    let live = true;
    void Promise.all([emptyOnFailure(() => source.coffees()), emptyOnFailure(() => source.lots())]).then(([coffees, lots]) => {
      if (live) setLists({ coffees, lots, loaded: true });
    });
    return () => {
      live = false;
    };
  }, [source, version]);

  useEffect(() => {
    if (!source || !coffeeId) return;
    let live = true;
    void emptyOnFailure(() => source.history(coffeeId)).then((logs) => {
      if (live) setHistory({ coffeeId, logs });
    });
    return () => {
      live = false;
    };
  }, [source, coffeeId]);

  return { ...lists, history: history && history.coffeeId === coffeeId ? history.logs : [], reload };
}
