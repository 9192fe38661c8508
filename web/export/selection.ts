// Row selection of a record list: a set of ids of which only the rows currently listed count, plus the period
// shortcuts. Framework-free; the list hands in its rows, their ids and dates, and the clock.

export type Period = 'daily' | 'weekly' | 'monthly' | 'yearly';
export const PERIODS: readonly Period[] = ['daily', 'weekly', 'monthly', 'yearly'];

// Local midnight at the start of the period that contains `now`; weeks start on Monday.
export function periodStart(period: Period, now: Date): Date {
  const start = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  if (period === 'weekly') start.setDate(start.getDate() - ((start.getDay() + 6) % 7));
  if (period === 'monthly') start.setDate(1);
  if (period === 'yearly') start.setMonth(0, 1);
  return start;
}

export interface SelectionSnapshot<R> {
  selectedIds: ReadonlySet<string>;
  selectedRows: readonly R[];
  count: number;
  allSelected: boolean;
}

export interface SelectionSource<R> {
  rows: () => readonly R[];
  id: (row: R) => string;
  date: (row: R) => unknown;
  now?: () => Date;
}

export interface Selection<R> {
  isSelected(id: string): boolean;
  toggle(id: string): void;
  toggleAll(): void;
  clear(): void;
  selectByPeriod(period: Period): number;
  // Call when the listed rows change, so the derived rows follow.
  refresh(): void;
  subscribe(listener: () => void): () => void;
  getSnapshot(): SelectionSnapshot<R>;
}

function parsedTime(value: unknown): number | null {
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? null : value.getTime();
  if (typeof value !== 'string' && typeof value !== 'number') return null;
  // A business date is a local calendar day; Date would read a bare YYYY-MM-DD as UTC midnight.
  const day = typeof value === 'string' ? /^(\d{4})-(\d{2})-(\d{2})$/.exec(value) : null;
  if (day) return new Date(Number(day[1]), Number(day[2]) - 1, Number(day[3])).getTime();
  const time = new Date(value).getTime();
  return Number.isNaN(time) ? null : time;
}

export function createSelection<R>(source: SelectionSource<R>): Selection<R> {
  const now = source.now ?? (() => new Date());
  let ids = new Set<string>();
  let snapshot: SelectionSnapshot<R> = derive();
  const listeners = new Set<() => void>();

  function derive(): SelectionSnapshot<R> {
    const rows = source.rows();
    const selectedRows = rows.filter((row) => ids.has(source.id(row)));
    return {
      selectedIds: ids,
      selectedRows,
      count: selectedRows.length,
      allSelected: rows.length > 0 && selectedRows.length === rows.length,
    };
  }
  function set(next: Set<string>) {
    ids = next;
    snapshot = derive();
    listeners.forEach((listener) => listener());
  }

  return {
    isSelected: (id) => ids.has(id) && source.rows().some((row) => source.id(row) === id),
    toggle(id) {
      const next = new Set(ids);
      if (!next.delete(id)) next.add(id);
      set(next);
    },
    toggleAll() {
      const listed = source.rows().map(source.id);
      const next = new Set(ids);
      if (snapshot.allSelected) listed.forEach((id) => next.delete(id));
      else listed.forEach((id) => next.add(id));
      set(next);
    },
    clear: () => set(new Set()),
    selectByPeriod(period) {
      const end = now();
      const from = periodStart(period, end).getTime();
      const inPeriod = source.rows().filter((row) => {
        const time = parsedTime(source.date(row));
        return time !== null && time >= from && time <= end.getTime();
      });
      set(new Set(inPeriod.map(source.id)));
      return snapshot.count;
    },
    refresh: () => set(ids),
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    getSnapshot: () => snapshot,
  };
}
