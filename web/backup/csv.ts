// Rows of any table as CSV text for a spreadsheet: columns are the union of the rows' keys, and a cell a
// spreadsheet would run as a formula is defused. Saving the text is left to the caller.

export type Row = Readonly<Record<string, unknown>>;

export const BYTE_ORDER_MARK = '\uFEFF';

// Spreadsheets run a cell that starts with one of these as a formula; imported customer and order text can.
const FORMULA_START = /^[=+\-@]/;

export function guardFormula(text: string): string {
  return FORMULA_START.test(text) ? `'${text}` : text;
}

export function quoteCsv(text: string): string {
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

export function cellValueText(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'object') return JSON.stringify(value);
  return String(value);
}

export function csvColumns(rows: readonly Row[]): string[] {
  const seen = new Set<string>();
  for (const row of rows) for (const key of Object.keys(row)) seen.add(key);
  return [...seen];
}

const csvCell = (value: unknown) => quoteCsv(guardFormula(cellValueText(value)));

// Header and rows joined with "\n", without the byte-order mark (the file adds it).
export function convertToCSV(rows: readonly Row[]): string {
  if (rows.length === 0) return '';
  const columns = csvColumns(rows);
  const lines = [columns.map(csvCell).join(',')];
  for (const row of rows) lines.push(columns.map((column) => csvCell(row[column])).join(','));
  return lines.join('\n');
}
