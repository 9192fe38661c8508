// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { translate } from '../frame/messages';
import {
  completionMessage,
  downloadBackupAsJSON,
  downloadTableAsCSV,
  EXPORT_TABLES,
  exportAllData,
  exportTableAsCSV,
  formatBackupDate,
  getLastBackupDate,
  NoRowsToExport,
  saveLastBackupDate,
  type ExportProgress,
  type ExportTable,
  type PageReader,
} from './account-export';
import type { Row } from './csv';

// A cloud with rows per table, paged as the service pages them, and tables that answer an error.
function fakeCloud(rows: Partial<Record<ExportTable, Row[]>>, broken: ExportTable[] = []) {
  const calls: { table: string; from: number; to: number; orderBy: string }[] = [];
  const read: PageReader = async (table, _userId, page) => {
    calls.push({ table, ...page });
    if (broken.includes(table)) return { data: null, error: { message: 'permission denied for table ' + table } };
    return { data: (rows[table] ?? []).slice(page.from, page.to + 1), error: null };
  };
  return { read, calls };
}

const makeRows = (count: number) => Array.from({ length: count }, (_, i) => ({ id: i, user_id: 'u1' }));
const ko = (key: string, values?: Record<string, string | number>) => translate('ko', key, values);
const koTable = (table: ExportTable) => ko(`mypage.backup.tables.${table}`);

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe('exportAllData', () => {
  it('pages by 1000 newest first until a short page, per table in the fixed order', async () => {
    const cloud = fakeCloud({ roasting_logs: makeRows(2000), blends: makeRows(3) });
    const exported = await exportAllData(cloud.read, 'u1');
    expect(exported.data.roasting_logs).toHaveLength(2000);
    const logCalls = cloud.calls.filter((call) => call.table === 'roasting_logs');
    expect(logCalls).toEqual([
      { table: 'roasting_logs', from: 0, to: 999, orderBy: 'created_at' },
      { table: 'roasting_logs', from: 1000, to: 1999, orderBy: 'created_at' },
      { table: 'roasting_logs', from: 2000, to: 2999, orderBy: 'created_at' },
    ]);
    expect(cloud.calls.find((call) => call.table === 'blends')?.orderBy).toBe('id');
    expect([...new Set(cloud.calls.map((call) => call.table))]).toEqual([...EXPORT_TABLES]);
    expect(exported.summary.totalRecords).toBe(2003);
  });

  it('with one unreachable table still builds the file, empty for it and listed in failedTables', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const cloud = fakeCloud({ roasting_logs: makeRows(2), customers: makeRows(5) }, ['customers']);
    const progress: ExportProgress[] = [];
    const exported = await exportAllData(cloud.read, 'u1', (p) => progress.push(p), { email: 'a@b.c', created_at: '2026-01-01T00:00:00Z' },
      () => new Date('2026-12-15T01:02:03Z'));

    expect(exported.exportDate).toBe('2026-12-15T01:02:03.000Z');
    expect(exported.version).toBe('1.0.0');
    expect(exported.user).toEqual({ email: 'a@b.c', createdAt: '2026-01-01T00:00:00Z' });
    expect(exported.data.customers).toEqual([]);
    expect(exported.data.roasting_logs).toHaveLength(2);
    expect(exported.summary.failedTables).toEqual(['customers']);
    expect(exported.summary.tableRecords.customers).toBe(0);
    expect(exported.summary.totalRecords).toBe(2);
    expect(Object.keys(exported.data)).toEqual([...EXPORT_TABLES]);

    expect(progress.slice(0, 2)).toEqual([
      { currentTable: 'roasting_logs', completedTables: 0, totalTables: 15, status: 'loading' },
      { currentTable: 'cupping_sessions', completedTables: 1, totalTables: 15, status: 'loading' },
    ]);
    expect(progress.at(-1)).toMatchObject({ completedTables: 15, status: 'success' });

    const saved: { name: string; text: string; type: string }[] = [];
    await downloadBackupAsJSON(exported, async (blob, name) => {
      saved.push({ name, text: await blob.text(), type: blob.type });
      return '';
    }, new Date(2026, 11, 5, 23, 30));
    expect(saved[0].name).toBe('crema-log-backup-2026-12-05.json');
    expect(saved[0].type).toBe('application/json');
    expect(saved[0].text).toBe(JSON.stringify(exported, null, 2));
    expect(JSON.parse(saved[0].text).summary.failedTables).toEqual(['customers']);

    const message = completionMessage(exported, ko, koTable);
    expect(message.partial).toBe(true);
    expect(message.durationMs).toBe(12_000);
    expect(message.message.split('\n')[0]).toBe('백업이 완료되었습니다!');
    expect(message.message).toContain('로스팅 로그: 2건');
    expect(message.message).toContain(koTable('customers'));
  });

  it('tells "데이터가 없습니다." for an empty account and stays six seconds', async () => {
    const exported = await exportAllData(fakeCloud({}).read, 'u1');
    const message = completionMessage(exported, ko, koTable);
    expect(message).toMatchObject({ partial: false, durationMs: 6_000 });
    expect(message.message).toContain('데이터가 없습니다.');
  });
});

describe('one table as CSV', () => {
  it('reads every page and saves with a byte-order mark under the table file name', async () => {
    const csv = await exportTableAsCSV(fakeCloud({ coffees: makeRows(1001) }).read, 'u1', 'coffees');
    expect(csv.split('\n')).toHaveLength(1002);
    const saved: { name: string; bytes: Uint8Array; type: string }[] = [];
    await downloadTableAsCSV('id\n1', 'coffees', async (blob, name) => {
      saved.push({ name, bytes: new Uint8Array(await blob.arrayBuffer()), type: blob.type });
      return '';
    }, new Date(2026, 0, 9));
    expect(saved[0].name).toBe('crema-log-coffees-2026-01-09.csv');
    expect(saved[0].type).toBe('text/csv;charset=utf-8');
    expect([...saved[0].bytes.slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
  });

  it.each([
    ['a failed read', fakeCloud({}, ['beans']).read, /^Failed to fetch beans: permission denied for table beans$/],
    ['no rows', fakeCloud({}).read, NoRowsToExport],
  ])('ends with an error on %s', async (_name, read, expected) => {
    await expect(exportTableAsCSV(read, 'u1', 'beans')).rejects.toThrow(expected);
  });

  it('words the empty table message as the account page shows it', () => {
    expect(ko('mypage.backup.alert.noTableData', { table: koTable('roasting_logs') })).toBe('테이블 "로스팅 로그"에 내보낼 데이터가 없습니다.');
  });
});

describe('last export date', () => {
  it('is stored per user and formatted, with texts for none and unreadable', () => {
    expect(getLastBackupDate('u1')).toBeNull();
    saveLastBackupDate('u1', new Date('2026-03-01T05:25:00Z'));
    expect(localStorage.getItem('crema-log-last-backup-u1')).toBe('2026-03-01T05:25:00.000Z');
    expect(getLastBackupDate('u2')).toBeNull();
    expect(formatBackupDate(null, 'ko-KR')).toBe('없음');
    expect(formatBackupDate('not a date', 'ko-KR')).toBe('잘못된 날짜');
    const shown = formatBackupDate(new Date(2026, 2, 1, 14, 25).toISOString(), 'ko-KR');
    expect(shown).toMatch(/^2026년 3월 1일 .*2:25$/);
  });
});
