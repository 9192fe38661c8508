// The account export: every table of the signed-in user as one JSON document, or one table as CSV, handed to
// the frame's file save. Reading goes through a narrow page reader so a failing table can be exercised in tests.
import type { SupabaseClient } from '@supabase/supabase-js';
import { localDate } from '../frame/intl';
import { readLocal, writeLocal } from '../frame/storage';
import { BYTE_ORDER_MARK, convertToCSV, type Row } from './csv';

export const EXPORT_VERSION = '1.0.0';
export const PAGE_SIZE = 1000;

export const EXPORT_TABLES = [
  'roasting_logs',
  'cupping_sessions',
  'green_bean_lots',
  'green_bean_transactions',
  'products',
  'customers',
  'delivery_entries',
  'beans',
  'coffees',
  'production_entries',
  'stock_transactions',
  'blends',
  'roaster_machines',
  'user_settings',
  'roasting_templates',
] as const;

export type ExportTable = (typeof EXPORT_TABLES)[number];

export function orderColumn(table: ExportTable): string {
  return table === 'blends' ? 'id' : 'created_at';
}

export interface ExportProgress {
  currentTable: string;
  completedTables: number;
  totalTables: number;
  status: 'loading' | 'success' | 'error';
}

export interface AccountExport {
  exportDate: string;
  version: string;
  user: { email: string; createdAt: string };
  data: Record<ExportTable, Row[]>;
  summary: { totalRecords: number; tableRecords: Record<ExportTable, number>; failedTables: ExportTable[] };
}

// One page of a user's rows, newest first; `from`/`to` are inclusive row offsets.
export type PageReader = (
  table: ExportTable,
  userId: string,
  page: { from: number; to: number; orderBy: string },
) => Promise<{ data: Row[] | null; error: { message: string } | null }>;

export function cloudPageReader(client: SupabaseClient): PageReader {
  return async (table, userId, { from, to, orderBy }) => {
    const { data, error } = await client
      .from(table)
      .select('*')
      .eq('user_id', userId)
      .order(orderBy, { ascending: false })
      .range(from, to);
    return { data: (data as Row[] | null) ?? null, error };
  };
}

export async function readAllRows(read: PageReader, table: ExportTable, userId: string): Promise<Row[]> {
  const rows: Row[] = [];
  for (let from = 0; ; from += PAGE_SIZE) {
    const { data, error } = await read(table, userId, { from, to: from + PAGE_SIZE - 1, orderBy: orderColumn(table) });
    if (error) throw new Error(error.message);
    const page = data ?? [];
    rows.push(...page);
    if (page.length < PAGE_SIZE) return rows;
  }
}

export interface ExportAccount {
  email?: string | null;
  created_at?: string | null;
}

export async function exportAllData(
  read: PageReader,
  userId: string,
  onProgress: (progress: ExportProgress) => void = () => {},
  account: ExportAccount = {},
  now: () => Date = () => new Date(),
): Promise<AccountExport> {
  const totalTables = EXPORT_TABLES.length;
  const data = {} as Record<ExportTable, Row[]>;
  const tableRecords = {} as Record<ExportTable, number>;
  const failedTables: ExportTable[] = [];
  for (const [index, table] of EXPORT_TABLES.entries()) {
    onProgress({ currentTable: table, completedTables: index, totalTables, status: 'loading' });
    try {
      data[table] = await readAllRows(read, table, userId);
    } catch (error) {
      console.error(`[backup] ${table} 읽기 실패:`, error instanceof Error ? error.message : error);
      data[table] = [];
      failedTables.push(table);
    }
    tableRecords[table] = data[table].length;
  }
  const totalRecords = Object.values(tableRecords).reduce((sum, count) => sum + count, 0);
  onProgress({ currentTable: '', completedTables: totalTables, totalTables, status: 'success' });
  return {
    exportDate: now().toISOString(),
    version: EXPORT_VERSION,
    user: { email: account.email ?? '', createdAt: account.created_at ?? '' },
    data,
    summary: { totalRecords, tableRecords, failedTables },
  };
}

export class NoRowsToExport extends Error {
  constructor(readonly table: ExportTable) {
    super(`no rows in ${table}`);
  }
}

// The CSV text of one table, without the byte-order mark.
export async function exportTableAsCSV(read: PageReader, userId: string, table: ExportTable): Promise<string> {
  let rows: Row[];
  try {
    rows = await readAllRows(read, table, userId);
  } catch (error) {
    throw new Error(`Failed to fetch ${table}: ${error instanceof Error ? error.message : String(error)}`);
  }
  if (rows.length === 0) throw new NoRowsToExport(table);
  return convertToCSV(rows);
}

export const backupFileName = (date: Date) => `crema-log-backup-${localDate(date)}.json`;
export const tableFileName = (table: string, date: Date) => `crema-log-${table}-${localDate(date)}.csv`;

export type SaveFile = (data: Blob, fileName: string) => Promise<string>;

const frameSave: SaveFile = async (data, fileName) => (await import('../frame/desktop')).saveFile(data, fileName);

export function downloadBackupAsJSON(exported: AccountExport, save: SaveFile = frameSave, now = new Date()): Promise<string> {
  const blob = new Blob([JSON.stringify(exported, null, 2)], { type: 'application/json' });
  return save(blob, backupFileName(now));
}

export function downloadTableAsCSV(csv: string, table: string, save: SaveFile = frameSave, now = new Date()): Promise<string> {
  const blob = new Blob([BYTE_ORDER_MARK + csv], { type: 'text/csv;charset=utf-8' });
  return save(blob, tableFileName(table, now));
}

export const lastBackupKey = (userId: string) => `crema-log-last-backup-${userId}`;

export function getLastBackupDate(userId: string): string | null {
  return readLocal(lastBackupKey(userId));
}

export function saveLastBackupDate(userId: string, when: Date = new Date()): void {
  writeLocal(lastBackupKey(userId), when.toISOString());
}

export function formatBackupDate(
  iso: string | null,
  locale: string,
  texts: { none: string; invalid: string } = { none: '없음', invalid: '잘못된 날짜' },
): string {
  if (!iso) return texts.none;
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return texts.invalid;
  return date.toLocaleString(locale, { year: 'numeric', month: 'long', day: 'numeric', hour: '2-digit', minute: '2-digit' });
}

// The completion text and how long it stays: longer when some tables could not be read.
export function completionMessage(
  exported: AccountExport,
  text: (key: string, values?: Record<string, string | number>) => string,
  tableName: (table: ExportTable) => string,
): { message: string; durationMs: number; partial: boolean } {
  const { totalRecords, tableRecords, failedTables } = exported.summary;
  const lines = [text('mypage.backup.alert.complete'), text('mypage.backup.alert.total', { count: totalRecords })];
  const filled = EXPORT_TABLES.filter((table) => tableRecords[table] > 0);
  if (filled.length === 0) lines.push(text('mypage.backup.alert.noData'));
  for (const table of filled) lines.push(text('mypage.backup.alert.recordCount', { table: tableName(table), count: tableRecords[table] }));
  const partial = failedTables.length > 0;
  if (partial) lines.push('', text('mypage.backup.alert.partialWarning', { tables: failedTables.map(tableName).join(', ') }));
  return { message: lines.join('\n'), durationMs: partial ? 12_000 : 6_000, partial };
}
