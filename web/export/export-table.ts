// The entry points every record list exports through: a table as CSV or PDF, or several sections as one PDF.
// The PDF machinery is imported on first use so lists that never print do not load it.
import { intlLocale } from '../frame/intl';
import type { WeightUnit } from '../frame/weight';
import type { ExportColumn } from './columns';
import type { PdfProgress, PdfSection } from './pdf';
import type { Cover } from './pdf-layout';
import { RECORD_CSV_TYPE, recordCSV } from './record-csv';

export type ExportFormat = 'csv' | 'pdf';
export type SaveFile = (data: Blob, fileName: string) => Promise<string>;

const frameSave: SaveFile = async (data, fileName) => (await import('../frame/desktop')).saveFile(data, fileName);

// A failed write is logged and answers no path; the list has nothing to show then.
async function saveQuietly(save: SaveFile, data: Blob, fileName: string): Promise<string> {
  try {
    return await save(data, fileName);
  } catch (error) {
    console.error('저장 실패:', error);
    return '';
  }
}

export function todayText(now = new Date(), locale = intlLocale()): string {
  return now.toLocaleDateString(locale);
}

// What an export covers: the selected rows when any are selected, else every listed row.
export function exportScope<R>(selectedRows: readonly R[], rows: readonly R[]): { rows: readonly R[]; scope: 'selected' | 'all' } {
  return selectedRows.length > 0 ? { rows: selectedRows, scope: 'selected' } : { rows, scope: 'all' };
}

export interface TableExportOptions {
  title?: string;
  subtitle?: string;
  unit?: WeightUnit;
  onChunks?: (info: { rowCount: number; chunkCount: number; chunkSize: number }) => void;
  onProgress?: (progress: PdfProgress) => void;
  save?: SaveFile;
}

export async function exportTableToPDF<R>(
  columns: readonly ExportColumn<R>[],
  rows: readonly R[],
  fileName: string,
  options: TableExportOptions = {},
): Promise<string> {
  const { tablePdf } = await import('./pdf');
  const blob = await tablePdf(columns, rows, {
    title: options.title ?? fileName,
    subtitle: options.subtitle ?? `생성일 ${todayText()}`,
    unit: options.unit ?? 'g',
    onChunks: options.onChunks,
    onProgress: options.onProgress,
  });
  return saveQuietly(options.save ?? frameSave, blob, `${fileName}.pdf`);
}

export async function exportTable<R>(
  format: ExportFormat,
  columns: readonly ExportColumn<R>[],
  rows: readonly R[],
  fileName: string,
  options: TableExportOptions = {},
): Promise<string> {
  if (format === 'pdf') return exportTableToPDF(columns, rows, fileName, options);
  const blob = new Blob([recordCSV(columns, rows, options.unit ?? 'g')], { type: RECORD_CSV_TYPE });
  return saveQuietly(options.save ?? frameSave, blob, `${fileName}.csv`);
}

export interface SectionsExportOptions {
  unit?: WeightUnit;
  cover?: Cover;
  onProgress?: (progress: PdfProgress) => void;
  save?: SaveFile;
}

export async function exportSectionsToPDF<R>(
  sections: readonly PdfSection<R>[],
  fileName: string,
  options: SectionsExportOptions = {},
): Promise<string> {
  const { sectionsPdf } = await import('./pdf');
  const blob = await sectionsPdf(sections, { unit: options.unit ?? 'g', cover: options.cover, onProgress: options.onProgress });
  return saveQuietly(options.save ?? frameSave, blob, `${fileName}.pdf`);
}
