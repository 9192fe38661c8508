// Reading a downloaded PDF with poppler-utils: its page count, and a page rendered to PNG for looking at.
import { execFileSync } from 'node:child_process';

export function pdfPageCount(file: string): number {
  const info = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
  const pages = /^Pages:\s+(\d+)/m.exec(info);
  if (!pages) throw new Error(`pdfinfo gave no page count for ${file}`);
  return Number(pages[1]);
}

// Writes `${prefix}.png` for one page (1-based) at 100 dpi and answers its path.
export function pdfPageToPng(file: string, page: number, prefix: string): string {
  execFileSync('pdftoppm', ['-png', '-r', '100', '-f', String(page), '-l', String(page), '-singlefile', file, prefix]);
  return `${prefix}.png`;
}
