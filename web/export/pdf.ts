// Draws record pages off-screen, captures each as a JPEG and lays the images on A4 pages. Loaded only when a
// PDF is made: it brings the capture and PDF libraries and the bundled Korean font with it.
import '@fontsource-variable/noto-sans-kr/wght.css';
import html2canvas from 'html2canvas';
import { jsPDF } from 'jspdf';
import type { WeightUnit } from '../frame/weight';
import type { ExportColumn } from './columns';
import {
  BLOCK_STYLE,
  chunkRows,
  chunkSubtitle,
  COVER_STYLE,
  coverHtml,
  emptySectionHtml,
  imagePlacements,
  PAGE,
  tablePageHtml,
  type Cover,
} from './pdf-layout';

export interface PdfProgress {
  done: number;
  total: number;
}

interface Captured {
  dataUrl: string;
  width: number;
  height: number;
}

// Lets the page paint and handle input between two captures.
const yieldToPage = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

async function capture(html: string, style: string): Promise<Captured> {
  const block = document.createElement('div');
  block.setAttribute('style', `${style};position:fixed;left:-20000px;top:0`);
  block.dataset.exportBlock = '';
  block.innerHTML = html;
  document.body.appendChild(block);
  try {
    const table = block.querySelector<HTMLElement>('[data-export-table]');
    if (table && table.scrollWidth > block.clientWidth - 72) block.style.width = `${table.scrollWidth + 72}px`;
    await document.fonts.load(`700 16px 'Noto Sans KR Variable'`, block.textContent ?? '');
    await document.fonts.ready;
    const canvas = await html2canvas(block, {
      scale: 2,
      backgroundColor: '#ffffff',
      logging: false,
      // The capture clones the document; the list behind the export can be large and is not drawn anyway.
      ignoreElements: (element) => element.closest('head') === null && !element.contains(block) && !block.contains(element),
      onclone: (clone) => {
        const copy = clone.querySelector<HTMLElement>('[data-export-block]');
        if (copy) copy.style.left = '0px';
      },
    });
    return { dataUrl: canvas.toDataURL('image/jpeg', 0.92), width: canvas.width, height: canvas.height };
  } finally {
    block.remove();
  }
}

class PdfPages {
  private readonly pdf = new jsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4' });
  private empty = true;
  private images = 0;

  place(image: Captured): void {
    const heightMm = (image.height * PAGE.imageWidthMm) / image.width;
    const alias = `page-image-${this.images++}`;
    for (const y of imagePlacements(heightMm)) {
      if (!this.empty) this.pdf.addPage();
      this.empty = false;
      this.pdf.addImage(image.dataUrl, 'JPEG', PAGE.marginMm, y, PAGE.imageWidthMm, heightMm, alias);
    }
  }

  blob(): Blob {
    return this.pdf.output('blob');
  }
}

export interface TablePdfOptions {
  title: string;
  subtitle: string;
  unit: WeightUnit;
  onChunks?: (info: { rowCount: number; chunkCount: number; chunkSize: number }) => void;
  onProgress?: (progress: PdfProgress) => void;
}

export async function tablePdf<R>(columns: readonly ExportColumn<R>[], rows: readonly R[], options: TablePdfOptions): Promise<Blob> {
  const pages = new PdfPages();
  const chunks = chunkRows(rows);
  if (chunks.length > 1) options.onChunks?.({ rowCount: rows.length, chunkCount: chunks.length, chunkSize: chunks[0].length });
  for (const [index, chunk] of chunks.entries()) {
    options.onProgress?.({ done: index, total: chunks.length });
    await yieldToPage();
    const subtitle = chunkSubtitle(options.subtitle, index, chunks.length);
    const html = tablePageHtml({ title: options.title, subtitle, columns, rows: chunk, total: rows.length, unit: options.unit });
    pages.place(await capture(html, BLOCK_STYLE));
  }
  options.onProgress?.({ done: chunks.length, total: chunks.length });
  return pages.blob();
}

export interface PdfSection<R> {
  title: string;
  subtitle: string;
  columns: readonly ExportColumn<R>[];
  rows: readonly R[];
  emptyNote?: string;
}

export async function sectionsPdf<R>(
  sections: readonly PdfSection<R>[],
  options: { unit: WeightUnit; cover?: Cover; onProgress?: (progress: PdfProgress) => void },
): Promise<Blob> {
  const pages = new PdfPages();
  const planned = sections.map((section) => ({ section, chunks: section.rows.length ? chunkRows(section.rows) : [] }));
  const total = (options.cover ? 1 : 0) + planned.reduce((sum, { chunks }) => sum + Math.max(chunks.length, 1), 0);
  let done = 0;
  const step = async (html: string, style: string) => {
    options.onProgress?.({ done, total });
    await yieldToPage();
    pages.place(await capture(html, style));
    done += 1;
  };
  if (options.cover) await step(coverHtml(options.cover), COVER_STYLE);
  for (const { section, chunks } of planned) {
    if (chunks.length === 0) {
      await step(emptySectionHtml(section.title, section.subtitle, section.emptyNote), BLOCK_STYLE);
      continue;
    }
    for (const [index, chunk] of chunks.entries()) {
      const subtitle = chunkSubtitle(section.subtitle, index, chunks.length);
      const html = tablePageHtml({ title: section.title, subtitle, columns: section.columns, rows: chunk, total: section.rows.length, unit: options.unit });
      await step(html, BLOCK_STYLE);
    }
  }
  options.onProgress?.({ done: total, total });
  return pages.blob();
}
