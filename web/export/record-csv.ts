// The record CSV: every cell quoted, header from the column labels, and the same formula guard as the
// account export on text cells, since record rows carry imported customer and order text. A plain figure
// ("-3", "1,234.5") is no formula and stays a number in the sheet.
import { BYTE_ORDER_MARK, guardFormula } from '../backup/csv';
import type { WeightUnit } from '../frame/weight';
import { cellText, headerText, type ExportColumn } from './columns';

export const RECORD_CSV_TYPE = 'text/csv;charset=utf-8';

const PLAIN_NUMBER = /^[+-]?(?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d+)?$/;

const guarded = (text: string) => (PLAIN_NUMBER.test(text) ? text : guardFormula(text));
const quoted = (text: string) => `"${guarded(text).replace(/"/g, '""')}"`;

export function recordCSV<R>(columns: readonly ExportColumn<R>[], rows: readonly R[], unit: WeightUnit): string {
  const lines = [columns.map((column) => quoted(headerText(column, unit))).join(',')];
  for (const row of rows) lines.push(columns.map((column) => quoted(cellText(column, row, unit))).join(','));
  return BYTE_ORDER_MARK + lines.join('\n');
}
