import { describe, expect, it } from 'vitest';
import { exportScope } from './export-table';
import { createSelection, periodStart, type Period } from './selection';

const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min);

describe('periodStart', () => {
  it.each<[Period, Date, Date]>([
    ['daily', local(2026, 12, 15, 14, 30), local(2026, 12, 15)],
    ['weekly', local(2026, 12, 15, 14, 30), local(2026, 12, 14)], // a Tuesday
    ['weekly', local(2026, 12, 14, 0, 5), local(2026, 12, 14)], // a Monday
    ['weekly', local(2026, 12, 20, 23, 0), local(2026, 12, 14)], // a Sunday: Monday of the same week
    ['weekly', local(2027, 1, 2, 9, 0), local(2026, 12, 28)], // across the year end
    ['monthly', local(2026, 12, 15, 14, 30), local(2026, 12, 1)],
    ['yearly', local(2026, 12, 15, 14, 30), local(2026, 1, 1)],
  ])('%s from %s', (period, now, start) => {
    expect(periodStart(period, now)).toEqual(start);
  });
});

interface Record {
  id: string;
  date: string | null;
}

// A Sunday evening, so the weekly shortcut has to reach back to Monday.
const now = local(2026, 12, 20, 18, 0);
const rows: Record[] = [
  { id: 'today', date: '2026-12-20' },
  { id: 'monday', date: local(2026, 12, 14, 9).toISOString() },
  { id: 'last-sunday', date: '2026-12-13' },
  { id: 'this-month', date: '2026-12-01' },
  { id: 'last-year', date: '2025-12-31' },
  { id: 'tomorrow', date: '2026-12-21' },
  { id: 'no-date', date: null },
  { id: 'garbage', date: 'soon' },
];

function listOf(listed: Record[]) {
  let current = listed;
  const selection = createSelection<Record>({ rows: () => current, id: (row) => row.id, date: (row) => row.date, now: () => now });
  return { selection, show: (next: Record[]) => { current = next; selection.refresh(); } };
}

describe('selectByPeriod', () => {
  it.each<[Period, string[]]>([
    ['daily', ['today']],
    ['weekly', ['today', 'monday']],
    ['monthly', ['today', 'monday', 'last-sunday', 'this-month']],
    ['yearly', ['today', 'monday', 'last-sunday', 'this-month']],
  ])('%s selects exactly the dated rows from the period start until now', (period, ids) => {
    const { selection } = listOf(rows);
    selection.toggle('last-year');
    expect(selection.selectByPeriod(period)).toBe(ids.length);
    expect(selection.getSnapshot().selectedRows.map((row) => row.id)).toEqual(ids);
  });

  it('answers 0 and selects nothing when no row falls in the period', () => {
    const { selection } = listOf([{ id: 'old', date: '2020-01-01' }]);
    expect(selection.selectByPeriod('yearly')).toBe(0);
    expect(selection.getSnapshot().count).toBe(0);
  });
});

describe('selection', () => {
  it('counts only listed rows, in list order', () => {
    const list = listOf(rows);
    list.selection.toggle('monday');
    list.selection.toggle('today');
    expect(list.selection.getSnapshot().selectedRows.map((row) => row.id)).toEqual(['today', 'monday']);
    list.show(rows.filter((row) => row.id !== 'monday'));
    expect(list.selection.getSnapshot().count).toBe(1);
    expect(list.selection.isSelected('monday')).toBe(false);
    list.show(rows);
    expect(list.selection.isSelected('monday')).toBe(true);
  });

  it('toggleAll adds every listed row, and removes them once all are selected', () => {
    const { selection } = listOf(rows);
    selection.toggle('today');
    selection.toggleAll();
    expect(selection.getSnapshot()).toMatchObject({ count: rows.length, allSelected: true });
    selection.toggleAll();
    expect(selection.getSnapshot()).toMatchObject({ count: 0, allSelected: false });
  });

  it('is never "all selected" with no rows', () => {
    const { selection } = listOf([]);
    selection.toggleAll();
    expect(selection.getSnapshot().allSelected).toBe(false);
  });

  it('tells subscribers of every change until they leave', () => {
    const { selection } = listOf(rows);
    let calls = 0;
    const leave = selection.subscribe(() => calls++);
    selection.toggle('today');
    selection.clear();
    leave();
    selection.toggle('today');
    expect(calls).toBe(2);
  });

  it('returns the export to all rows after a period shortcut is cleared', () => {
    const { selection } = listOf(rows);
    selection.selectByPeriod('daily');
    expect(exportScope(selection.getSnapshot().selectedRows, rows)).toEqual({ rows: [rows[0]], scope: 'selected' });
    selection.clear();
    expect(exportScope(selection.getSnapshot().selectedRows, rows)).toEqual({ rows, scope: 'all' });
  });
});
