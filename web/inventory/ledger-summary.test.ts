import { describe, expect, it } from 'vitest';
import { defaultPeriod, ledgerTiles, pagerItems, tenThousands } from './ledger-summary';
import type { GreenBeanLot, LedgerRow } from './lot-records';
import { syncSummary } from './roast-log-sync';

const lot = (current: number, price: number | null, status: GreenBeanLot['status'] = 'active') =>
  ({ current_quantity_kg: current, unit_price: price, status }) as GreenBeanLot;
const row = (type: LedgerRow['transaction_type'], quantity: number) => ({ transaction_type: type, quantity_kg: quantity }) as LedgerRow;

describe('ledger tiles', () => {
  it('counts active lots only, prices missing as zero, and only receipts and withdrawals as period movement', () => {
    const tiles = ledgerTiles(
      [lot(10, 1000), lot(4.9, null), lot(100, 5000, 'depleted'), lot(0, 2000)],
      [row('in', 10), row('out', 2.5), row('adjustment', 7), row('out', 1), row('loss', 3)],
      5,
    );
    expect(tiles).toEqual({ activeLots: 3, totalStockKg: 14.9, stockValueWon: 10000, lowStockLots: 2, periodInKg: 10, periodOutKg: 3.5 });
  });

  it('shows the stock value in ten thousands', () => {
    expect(tenThousands(1_234_567)).toBe(123);
  });
});

describe('pager', () => {
  it.each([
    [1, 3, [1, 2, 3]],
    [2, 9, [1, 2, 3, 4, 'gap', 9]],
    [8, 9, [1, 'gap', 6, 7, 8, 9]],
    [5, 9, [1, 'gap', 4, 5, 6, 'gap', 9]],
  ] as const)('page %i of %i', (current, pages, items) => {
    expect(pagerItems(current, pages)).toEqual(items);
  });
});

it('the default period runs from the first of the month to today', () => {
  expect(defaultPeriod(new Date(2026, 1, 7))).toEqual({ start: '2026-02-01', end: '2026-02-07' });
});

it('the sync summary lists skipped and failed logs under their headings', () => {
  const t = (key: string, values?: Record<string, string | number>) => `${key.split('.').pop()}${values ? `(${values.count})` : ''}`;
  const text = syncSummary(
    { kind: 'done', succeeded: 2, skipped: [{ name: 'Batch 3', reason: 'reasonNoMatchingLot' }], failed: [] },
    t,
  );
  expect(text).toBe('summarySuccess(2)\n\nsummarySkipped(1)\n- Batch 3: reasonNoMatchingLot');
});
