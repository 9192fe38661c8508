import { describe, expect, it } from 'vitest';
import type { ExportColumn } from './columns';
import { recordCSV } from './record-csv';

interface Order {
  customer: unknown;
  stockKg?: unknown;
  packG?: unknown;
  amount?: unknown;
}

const columns: ExportColumn<Order>[] = [
  { key: 'customer', label: '거래처' },
  { key: 'stockKg', label: '현재고', weight: 'kg' },
  { key: 'packG', label: '포장', weight: 'g' },
  { key: 'amount', label: '금액', value: (row) => (typeof row.amount === 'number' ? row.amount * 2 : null), align: 'right' },
];

const body = (csv: string) => csv.split('\n').slice(1);

describe('recordCSV', () => {
  it('starts with a byte-order mark and quotes every header and cell, numbers too', () => {
    const csv = recordCSV(columns, [{ customer: '카페 "크레마"', stockKg: 12.345, packG: 200, amount: 1500 }], 'kg');
    expect(csv.startsWith('\uFEFF"거래처","현재고(kg)","포장(kg)","금액"\n')).toBe(true);
    expect(body(csv)).toEqual(['"카페 ""크레마""","12.35","0.2","3000"']);
  });

  it.each([
    ['grams', 'g', '"12,345","200"'],
    ['ounces', 'oz', '"435.5","7.1"'],
  ] as const)('writes weights in %s without the unit and with thousands separators', (_name, unit, cells) => {
    const csv = recordCSV(columns.slice(1, 3), [{ customer: '', stockKg: '12.345', packG: 200 }], unit);
    expect(body(csv)).toEqual([cells]);
  });

  it.each([
    ['a formula from an imported order', '=HYPERLINK("http://x")', `"'=HYPERLINK(""http://x"")"`],
    ['a leading plus', '+1+1', `"'+1+1"`],
    ['a negative figure, still a number', '-3', '"-3"'],
    ['a signed figure with separators', '-1,234.5', '"-1,234.5"'],
    ['a sum hidden behind a minus', '-3+cmd', `"'-3+cmd"`],
    ['a leading at sign', '@SUM(1)', `"'@SUM(1)"`],
    ['a line break', 'a\nb', '"a\nb"'],
    ['a missing value', undefined, '""'],
    ['null', null, '""'],
  ])('guards and quotes %s', (_name, customer, cell) => {
    const csv = recordCSV(columns.slice(0, 1), [{ customer }], 'g');
    expect(csv.slice(csv.indexOf('\n') + 1)).toBe(cell);
  });

  it('leaves a missing or unreadable weight empty', () => {
    const csv = recordCSV(columns.slice(1, 2), [{ customer: '' }, { customer: '', stockKg: 'n/a' }], 'kg');
    expect(body(csv)).toEqual(['""', '""']);
  });
});
