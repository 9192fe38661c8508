// The record CSV: every cell quoted, header from the column labels, and the same formula guard as the
// account export, since record rows carry imported customer and order text.
import { BYTE_ORDER_MARK, guardFormula } from '../backup/csv';
import type { WeightUnit } from '../frame/weight';
import { cellText, headerText, type ExportColumn } from './columns';

export const RECORD_CSV_TYPE = 'text/csv;charset=utf-8';

const quoted = (text: string) => `"${guardFormula(text).replace(/"/g, '""')}"`;

export function recordCSV<R>(columns: readonly ExportColumn<R>[], rows: readonly R[], unit: WeightUnit): string {
  const lines = [columns.map((column) => quoted(headerText(column, unit))).join(',')];
  for (const row of rows) lines.push(columns.map((column) => quoted(cellText(column, row, unit))).join(','));
  return BYTE_ORDER_MARK + lines.join('\n');
}
