// The figures above the ledger's lists, and its pager.
import { localDate } from '../frame/intl';
import type { GreenBeanLot, LedgerRow } from './lot-records';

export interface LedgerTiles {
  activeLots: number;
  totalStockKg: number;
  stockValueWon: number;
  lowStockLots: number;
  periodInKg: number;
  periodOutKg: number;
}

export function ledgerTiles(lots: GreenBeanLot[], rows: LedgerRow[], thresholdKg: number): LedgerTiles {
  const active = lots.filter((lot) => lot.status === 'active');
  const sum = (values: number[]) => values.reduce((total, value) => total + value, 0);
  const current = (lot: GreenBeanLot) => Number(lot.current_quantity_kg);
  const moved = (type: 'in' | 'out') => sum(rows.filter((row) => row.transaction_type === type).map((row) => Number(row.quantity_kg)));
  return {
    activeLots: active.length,
    totalStockKg: sum(active.map(current)),
    stockValueWon: sum(active.map((lot) => current(lot) * Number(lot.unit_price ?? 0))),
    lowStockLots: active.filter((lot) => current(lot) < thresholdKg).length,
    periodInKg: moved('in'),
    periodOutKg: moved('out'),
  };
}

// Stock value in units of ten thousand won, as the tile shows it.
export function tenThousands(won: number): number {
  return Math.round(won / 10_000);
}

export type PagerItem = number | 'gap';

// Page buttons: all of them up to five pages; beyond that the first, the last and the neighbourhood of the current.
export function pagerItems(current: number, pages: number): PagerItem[] {
  if (pages <= 5) return Array.from({ length: pages }, (_, i) => i + 1);
  if (current <= 3) return [1, 2, 3, 4, 'gap', pages];
  if (current >= pages - 2) return [1, 'gap', pages - 3, pages - 2, pages - 1, pages];
  return [1, 'gap', current - 1, current, current + 1, 'gap', pages];
}

export const LIST_PAGE_ROWS = 20;

export function pageOf<T>(rows: T[], page: number): T[] {
  return rows.slice((page - 1) * LIST_PAGE_ROWS, page * LIST_PAGE_ROWS);
}

export function pageCount(rows: number): number {
  return Math.max(1, Math.ceil(rows / LIST_PAGE_ROWS));
}

// The period defaults to the first of this month through today.
export function defaultPeriod(today: Date = new Date()): { start: string; end: string } {
  const end = localDate(today);
  return { start: `${end.slice(0, 8)}01`, end };
}
