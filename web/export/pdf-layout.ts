// The printable pages of a record PDF as HTML: the table page of one chunk of rows, a section without rows and
// the cover. Pure text building; drawing and capturing the pages is pdf.ts's job.
import type { WeightUnit } from '../frame/weight';
import { cellText, headerText, type ExportColumn } from './columns';

export const ROWS_PER_CHUNK = 200;
export const BLOCK_WIDTH_PX = 1100;
export const FONT_STACK = `'Apple SD Gothic Neo','Pretendard','Malgun Gothic','Noto Sans KR','Noto Sans KR Variable','Inter',sans-serif`;
// Past this many characters a cell may wrap; shorter ones stay on one line so columns stay tidy.
const WRAP_AFTER = 24;

export function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

export function chunkRows<R>(rows: readonly R[], size = ROWS_PER_CHUNK): R[][] {
  const chunks: R[][] = [];
  for (let start = 0; start < rows.length; start += size) chunks.push(rows.slice(start, start + size));
  return chunks.length ? chunks : [[]];
}

export function chunkSubtitle(subtitle: string, index: number, count: number): string {
  return count > 1 ? `${subtitle} · ${index + 1}/${count}구간` : subtitle;
}

export function footerText(total: number, onPage: number): string {
  return onPage < total ? `총 ${total}건 (이 페이지 ${onPage}건)` : `총 ${total}건`;
}

export const BLOCK_STYLE = `width:${BLOCK_WIDTH_PX}px;background:#ffffff;color:#111827;padding:36px;box-sizing:border-box;font-family:${FONT_STACK}`;
export const COVER_STYLE = `width:${BLOCK_WIDTH_PX}px;min-height:1500px;background:#ffffff;color:#111827;padding:72px 64px;box-sizing:border-box;font-family:${FONT_STACK}`;

function head(title: string, subtitle: string): string {
  return (
    `<div style="display:flex;justify-content:space-between;align-items:flex-end;gap:24px;padding-bottom:14px;border-bottom:1px solid #e5e7eb;margin-bottom:18px">` +
    `<div><div style="font-size:11px;font-weight:700;letter-spacing:.08em;color:#EF5B54;text-transform:uppercase">CREMA LOG</div>` +
    `<div style="font-size:22px;font-weight:800;margin-top:4px">${escapeHtml(title)}</div></div>` +
    `<div style="font-size:11px;color:#6b7280">${escapeHtml(subtitle)}</div></div>`
  );
}

function cell(text: string, align: string, tag: 'th' | 'td'): string {
  const wrap = text.length > WRAP_AFTER ? 'white-space:normal;word-break:keep-all;min-width:160px;max-width:340px' : 'white-space:nowrap';
  const style =
    tag === 'th'
      ? `font-size:12px;font-weight:700;text-transform:uppercase;color:#374151;border-bottom:2px solid #EF5B54;padding:10px 12px;text-align:${align};${wrap}`
      : `font-size:12.5px;color:#1f2937;border-bottom:1px solid #e5e7eb;padding:9px 12px;text-align:${align};${wrap}`;
  return `<${tag} style="${style}">${escapeHtml(text)}</${tag}>`;
}

export interface TablePage<R> {
  title: string;
  subtitle: string;
  columns: readonly ExportColumn<R>[];
  rows: readonly R[];
  total: number;
  unit: WeightUnit;
}

export function tablePageHtml<R>(page: TablePage<R>): string {
  const align = (column: ExportColumn<R>) => column.align ?? 'left';
  const header = page.columns.map((column) => cell(headerText(column, page.unit), align(column), 'th')).join('');
  const body = page.rows
    .map((row, index) => {
      const cells = page.columns.map((column) => cell(cellText(column, row, page.unit), align(column), 'td')).join('');
      return `<tr style="background:${index % 2 === 1 ? '#f9fafb' : '#ffffff'}">${cells}</tr>`;
    })
    .join('');
  return (
    head(page.title, page.subtitle) +
    `<table data-export-table style="width:100%;border-collapse:collapse"><thead><tr>${header}</tr></thead><tbody>${body}</tbody></table>` +
    `<div style="font-size:10px;color:#9ca3af;text-align:right;margin-top:10px">${escapeHtml(footerText(page.total, page.rows.length))}</div>`
  );
}

export const DEFAULT_EMPTY_NOTE = '기록 없음';

export function emptySectionHtml(title: string, subtitle: string, note = DEFAULT_EMPTY_NOTE): string {
  return head(title, subtitle) + `<div style="font-size:15px;color:#6b7280;padding:24px 0">${escapeHtml(note)}</div>`;
}

export interface CoverNote {
  text: string;
  tone?: 'warn';
}

export interface Cover {
  title: string;
  facts?: readonly { label: string; value: string }[];
  notes?: readonly CoverNote[];
}

const NOTE_TONES = {
  warn: 'background:#fff7ed;border:1px solid #fdba74;color:#7c2d12',
  plain: 'background:#f3f4f6;border:1px solid #e5e7eb;color:#374151',
};

export function coverHtml(cover: Cover): string {
  const facts = (cover.facts ?? [])
    .map(
      (fact) =>
        `<tr><td style="color:#6b7280;padding:8px 24px 8px 0">${escapeHtml(fact.label)}</td>` +
        `<td style="font-weight:700;padding:8px 0">${escapeHtml(fact.value)}</td></tr>`,
    )
    .join('');
  const notes = (cover.notes ?? [])
    .map(
      (note) =>
        `<div style="font-size:15px;line-height:1.65;border-radius:8px;padding:16px 20px;margin-top:14px;${NOTE_TONES[note.tone ?? 'plain']}">${escapeHtml(note.text)}</div>`,
    )
    .join('');
  return (
    `<div style="font-size:13px;font-weight:700;letter-spacing:.1em;color:#EF5B54;text-transform:uppercase">CREMA LOG</div>` +
    `<div style="font-size:40px;font-weight:800;margin:16px 0 40px">${escapeHtml(cover.title)}</div>` +
    (facts ? `<table style="font-size:17px;border-collapse:collapse;margin-bottom:32px">${facts}</table>` : '') +
    notes
  );
}

// A4 portrait in millimetres: the image is 190 mm wide at x 10; a tall image continues on further pages, each
// showing the next 277 mm of it.
export const PAGE = { marginMm: 10, imageWidthMm: 190, usableHeightMm: 277 } as const;

export function imagePlacements(imageHeightMm: number): number[] {
  const offsets: number[] = [PAGE.marginMm];
  for (let left = imageHeightMm - PAGE.usableHeightMm; left > 0; left -= PAGE.usableHeightMm) {
    offsets.push(left - imageHeightMm + PAGE.marginMm);
  }
  return offsets;
}
