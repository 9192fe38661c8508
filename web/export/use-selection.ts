// React adapter over the selection store: one store per list, following the rows the list shows.
import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { createSelection, type Selection, type SelectionSnapshot } from './selection';

export function useSelection<R>(rows: readonly R[], id: (row: R) => string, date: (row: R) => unknown): [Selection<R>, SelectionSnapshot<R>] {
  const current = useRef({ rows, id, date });
  current.current = { rows, id, date };
  const [selection] = useState(() =>
    createSelection<R>({
      rows: () => current.current.rows,
      id: (row) => current.current.id(row),
      date: (row) => current.current.date(row),
    }),
  );
  useEffect(() => selection.refresh(), [selection, rows]);
  const snapshot = useSyncExternalStore(selection.subscribe, selection.getSnapshot);
  return [selection, snapshot];
}
