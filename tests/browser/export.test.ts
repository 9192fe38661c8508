// Backups and record exports in Chromium against the real service: the account page's JSON export (with one
// table made unreadable), and CSV/PDF of a 1,000-row selection made through the export menu.
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, BrowserContext, Download, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it } from 'vitest';
import { buildExportHarness, type ExportHarness } from './lib/export-harness';
import { pdfPageCount, pdfPageToPng } from './lib/export-pdf';
import { sql as superuserSql } from '../lib/cluster.mjs';
import { launchChromium, signInTo, signUp, type ExportUser } from './lib/export-session';

const baseUrl = inject('baseUrl');
const db = inject('db');
const sql = (query: string, values?: Record<string, string>) => superuserSql(db, query, values);
const TABLES = ['roasting_logs', 'cupping_sessions', 'green_bean_lots', 'green_bean_transactions', 'products', 'customers',
  'delivery_entries', 'beans', 'coffees', 'production_entries', 'stock_transactions', 'blends', 'roaster_machines',
  'user_settings', 'roasting_templates'];

let browser: Browser;
let context: BrowserContext;
let page: Page;
let work: string;

beforeAll(async () => {
  browser = await launchChromium();
  work = mkdtempSync(join(tmpdir(), 'crema-export-'));
});
afterAll(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});
beforeEach(async () => {
  context = await browser.newContext({ locale: 'ko-KR', acceptDownloads: true });
  page = await context.newPage();
});
afterEach(async () => {
  await context.close();
});

async function downloaded(start: () => Promise<unknown>, timeout = 60_000): Promise<{ name: string; file: string }> {
  const [download] = await Promise.all([page.waitForEvent('download', { timeout }), start()]) as [Download, unknown];
  const file = join(work, `${Date.now()}-${download.suggestedFilename()}`);
  await download.saveAs(file);
  return { name: download.suggestedFilename(), file };
}

describe('account export', () => {
  let user: ExportUser;

  beforeEach(async () => {
    user = await signUp(baseUrl, inject('anonKey'), 'export');
    sql(`insert into public.roasting_logs (user_id, log_name) select :'id', '로스팅 ' || g from generate_series(1, 1005) g;
             insert into public.coffees (user_id, name) values (:'id', '케냐 AA'), (:'id', '=cmd|calc'), (:'id', '과테말라');
             insert into public.customers (user_id, business_name) values (:'id', '카페 온도'), (:'id', '브루잉, 하우스');
             insert into public.user_settings (user_id) values (:'id');`, { id: user.id });
    await signInTo(page, baseUrl, user, '/mypage');
  });

  const ownedCounts = () =>
    Object.fromEntries(TABLES.map((table) => [table, Number(sql(`select count(*) from public.${table} where user_id = :'id'`, { id: user.id }))]));

  it('downloads one JSON file whose counts match the rows, paging past 1000, and records the date', async () => {
    const section = page.locator('section', { has: page.getByRole('heading', { name: '데이터 백업' }) });
    await expect.poll(() => section.getByTestId('last-backup').textContent()).toBe('마지막 백업: 없음');
    const { name, file } = await downloaded(() => section.getByRole('button', { name: '전체 데이터 백업 (JSON)' }).click());
    expect(name).toMatch(/^crema-log-backup-\d{4}-\d{2}-\d{2}\.json$/);
    const text = readFileSync(file, 'utf8');
    const exported = JSON.parse(text);
    expect(text).toBe(JSON.stringify(exported, null, 2));

    const counts = ownedCounts();
    expect(counts.roasting_logs).toBe(1005);
    expect(exported.summary.tableRecords).toEqual(counts);
    for (const table of TABLES) expect(exported.data[table]).toHaveLength(counts[table]);
    expect(new Set(exported.data.roasting_logs.map((row: { id: string }) => row.id)).size).toBe(1005);
    expect(exported.summary).toMatchObject({ totalRecords: 1011, failedTables: [] });
    expect(exported.user.email).toBe(user.email);
    expect(exported.data.coffees.map((row: { name: string }) => row.name)).toContain('=cmd|calc');

    await expect.poll(() => page.locator('.toast-stack').textContent()).toContain('백업이 완료되었습니다!');
    expect(await page.locator('.toast-stack').textContent()).toContain('로스팅 로그: 1005건');
    expect(await page.evaluate((key) => localStorage.getItem(key), `crema-log-last-backup-${user.id}`)).toMatch(/^\d{4}-\d{2}-\d{2}T/);
    expect(await section.getByTestId('last-backup').textContent()).not.toBe('마지막 백업: 없음');
  });

  it('with a table the account cannot read still downloads the file and names the table', async () => {
    sql('revoke select on public.beans from authenticated;');
    try {
      const { file } = await downloaded(() => page.getByRole('button', { name: '전체 데이터 백업 (JSON)' }).click());
      const exported = JSON.parse(readFileSync(file, 'utf8'));
      expect(exported.summary.failedTables).toEqual(['beans']);
      expect(exported.data.beans).toEqual([]);
      expect(exported.data.roasting_logs).toHaveLength(1005);
      await expect.poll(() => page.locator('.toast-stack').textContent()).toContain('불러오지 못해');
      expect(await page.locator('.toast-stack').textContent()).toContain('원두');
    } finally {
      sql('grant select on public.beans to authenticated;');
    }
  });

  it('exports one table as CSV with a byte-order mark and guarded cells', async () => {
    await page.locator('select[name=backupTable]').selectOption('coffees');
    const { name, file } = await downloaded(() => page.getByRole('button', { name: 'CSV로 내보내기' }).click());
    expect(name).toMatch(/^crema-log-coffees-\d{4}-\d{2}-\d{2}\.csv$/);
    const bytes = readFileSync(file);
    expect([...bytes.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    const lines = bytes.subarray(3).toString('utf8').split('\n');
    expect(lines).toHaveLength(4);
    expect(lines[0].split(',')).toContain('name');
    expect(lines.some((line) => line.includes(`'=cmd|calc`))).toBe(true);
    await expect.poll(() => page.locator('.toast-stack').textContent()).toContain('"커피" 내보내기가 완료되었습니다.');
  });
});

describe('record export of a 1,000-row selection', () => {
  let harness: ExportHarness;

  beforeAll(() => {
    harness = buildExportHarness();
  }, 180_000);

  beforeEach(async () => {
    await page.goto(`${baseUrl}/ko/login`);
    await page.addStyleTag({ content: harness.style });
    await page.addScriptTag({ content: harness.script });
    await page.evaluate((count) => (window as unknown as Harness).cremaExportHarness.mount(count), 1000);
  });

  const exportButton = () => page.locator('.export-menu button[aria-haspopup=menu]');

  it('selects today\'s rows with the daily shortcut, and clearing returns the export to all rows', async () => {
    await page.getByRole('button', { name: '일간' }).click();
    // Dates run back one day per row over 400 days, so rows 1, 401 and 801 are today's.
    await expect.poll(() => page.locator('.toast-stack').textContent()).toContain('3건을 선택했습니다');
    expect(await exportButton().textContent()).toBe('내보내기 (3)');
    await page.getByRole('button', { name: '선택 해제 (3)' }).click();
    expect(await exportButton().textContent()).toBe('내보내기');
    expect(await page.getByRole('button', { name: /^선택 해제/ }).count()).toBe(0);
  });

  it('downloads a CSV of every selected row, every cell quoted and guarded', async () => {
    await page.getByRole('checkbox', { name: 'all' }).check();
    expect(await exportButton().textContent()).toBe('내보내기 (1000)');
    await exportButton().click();
    const { name, file } = await downloaded(() => page.getByRole('menuitem', { name: 'CSV로 내보내기' }).click());
    expect(name).toBe('납품기록.csv');
    const text = readFileSync(file, 'utf8');
    expect(text.startsWith('\uFEFF"납품일","거래처","제품","중량(g)","메모"\n')).toBe(true);
    const lines = text.split('\n');
    expect(lines).toHaveLength(1001);
    expect(lines[1]).toMatch(/^"\d{4}-\d{2}-\d{2}","카페 온도","에티오피아 예가체프 G1","1,000","원두 분쇄 요청: /);
    expect(lines[3]).toContain(`"'=HYPERLINK(""x"")"`);
    expect(lines[4]).toContain('"달빛 로스터스, 본점"');
  });

  it('downloads a PDF in five chunks while the page keeps answering, with Korean text drawn', async () => {
    await page.getByRole('checkbox', { name: 'all' }).check();
    await exportButton().click();
    const pdf = downloaded(() => page.getByRole('menuitem', { name: 'PDF로 내보내기' }).click(), 120_000);
    // The progress bar shows while chunks are captured, and the page keeps running script between them.
    await expect.poll(() => page.locator('.export-menu__progress').count(), { timeout: 60_000 }).toBe(1);
    expect(await exportButton().textContent()).toBe('PDF 생성 중…');
    expect(await page.evaluate(() => document.querySelectorAll('[data-export-block]').length)).toBeLessThanOrEqual(1);
    const { name, file } = await pdf;
    expect(name).toBe('납품기록.pdf');
    expect(readFileSync(file).subarray(0, 5).toString()).toBe('%PDF-');
    expect(pdfPageCount(file)).toBeGreaterThanOrEqual(5);
    await expect.poll(() => exportButton().textContent()).toBe('내보내기 (1000)');
    expect(await page.locator('[data-export-block]').count()).toBe(0);
    // The Korean glyphs came from the font the build ships, not from whatever the machine has installed.
    expect(await page.evaluate(() => [...document.fonts].some((face) => face.family.includes('Noto Sans KR Variable') && face.status === 'loaded'))).toBe(true);

    const png = pdfPageToPng(file, 1, join(work, 'record-export-page1'));
    expect(readFileSync(png).subarray(1, 4).toString()).toBe('PNG');
    // Kept for a person to look at: the first page must show the Korean title, headers and rows.
    if (process.env.CREMA_EXPORT_PNG) copyFileSync(png, `${process.env.CREMA_EXPORT_PNG}-table.png`);
  }, 180_000);

  it('prints a report of a cover, a section in two chunks and an empty section, each starting a page', async () => {
    const { name, file } = await downloaded(() => page.evaluate(() => (window as unknown as Harness).cremaExportHarness.exportReport(250)), 120_000);
    expect(name).toBe('점검보고서.pdf');
    const pages = pdfPageCount(file);
    // One cover page, at least one page per chunk of the section, and one for the empty section.
    expect(pages).toBeGreaterThanOrEqual(4);
    const cover = pdfPageToPng(file, 1, join(work, 'report-cover'));
    const last = pdfPageToPng(file, pages, join(work, 'report-last'));
    if (process.env.CREMA_EXPORT_PNG) {
      copyFileSync(cover, `${process.env.CREMA_EXPORT_PNG}-cover.png`);
      copyFileSync(last, `${process.env.CREMA_EXPORT_PNG}-last.png`);
    }
  }, 180_000);
});

interface Harness {
  cremaExportHarness: { mount(count: number): void; exportReport(count: number): Promise<string> };
}
