// The roast log viewer in Chromium against the real service: a roast saved by save_roasting_log_with_stock with a
// priced coffee and two cupping sessions shows its numbers, cost, chart and info tab; the favourite survives a
// reload; another user's, a hidden and a malformed id show not-found; the English edition; sharing with the
// community and taking the share down; and the JPG, PDF and bag-label downloads read back with poppler and a QR
// decoder.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import jsQR from 'jsqr';
import type { Download, Page } from 'playwright-core';
import { PNG } from 'pngjs';
import { afterAll, beforeAll, beforeEach, describe, expect, inject, it } from 'vitest';
import { pagePerTest, signInThroughForm } from './lib/browser';
import { sql } from '../lib/cluster.mjs';
import { passwordToken, seedViewLog } from '../lib/view-log-fixture.mjs';
import { createUser, type TestUser } from './lib/users';

const baseUrl = inject('baseUrl');
const anonKey = inject('anonKey');
const db = inject('db');
// Set to a folder to keep PNGs of the viewer in both locales and themes, and of the exported files.
const SHOTS = process.env.CREMA_VIEWLOG_SCREENSHOTS;

const slot = pagePerTest({ locale: 'ko-KR', viewport: { width: 1280, height: 900 }, acceptDownloads: true });
let user: TestUser;
let logId: string;
let work: string;

beforeAll(() => {
  work = mkdtempSync(join(tmpdir(), 'crema-viewlog-'));
  if (SHOTS) mkdirSync(SHOTS, { recursive: true });
});
afterAll(() => {
  rmSync(work, { recursive: true, force: true });
});

beforeEach(async () => {
  user = await createUser('viewlog');
  const token = await passwordToken(baseUrl, anonKey, user.email, user.password);
  ({ logId } = await seedViewLog({ baseUrl, anonKey, token }, { roastLevel: 'Medium' }));
});

const viewerPath = (locale: string, id: string) => `/${locale}/roasting/view-log/${id}`;

async function openViewer(id = logId, locale = 'ko'): Promise<Page> {
  const { page } = slot;
  await signInThroughForm(page, baseUrl, user.email, user.password);
  await page.waitForURL((url) => !url.pathname.endsWith('/login'));
  await page.goto(`${baseUrl}${viewerPath(locale, id)}`);
  return page;
}

const chartPainted = (page: Page) => page.locator('[data-testid="viewlog-chart"][data-painted="1"]').waitFor();
// The text as shown, one space wherever the layout separates words.
const text = async (page: Page, testId: string) => (await page.getByTestId(testId).innerText()).replace(/\s+/g, ' ').trim();
const stat = async (page: Page, testId: string) => ((await page.getByTestId(testId).locator('.viewlog-stat__value').textContent()) ?? '').trim();
const toasts = (page: Page) => page.locator('.toast-stack').textContent();

// Pixels of the chart's canvas close to a colour: the curves are drawn only if their colours are on it.
async function canvasPixelsNear(page: Page, rgb: [number, number, number]): Promise<number> {
  return page.getByTestId('viewlog-chart').evaluate((canvas: HTMLCanvasElement, [r, g, b]) => {
    const { data } = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height);
    let near = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (Math.abs(data[i] - r) < 30 && Math.abs(data[i + 1] - g) < 30 && Math.abs(data[i + 2] - b) < 30 && data[i + 3] > 200) near++;
    }
    return near;
  }, rgb);
}

function pngPixelsNear(file: string, rgb: [number, number, number]): number {
  const { data } = PNG.sync.read(readFileSync(file));
  let near = 0;
  for (let i = 0; i < data.length; i += 4) {
    if (Math.abs(data[i] - rgb[0]) < 40 && Math.abs(data[i + 1] - rgb[1]) < 40 && Math.abs(data[i + 2] - rgb[2]) < 40) near++;
  }
  return near;
}

async function shoot(page: Page, name: string) {
  if (!SHOTS) return;
  const consent = page.getByRole('button', { name: /필수만 허용|Essential only/ });
  if (await consent.isVisible()) await consent.click();
  for (const theme of ['light', 'dark']) {
    await page.evaluate((dark) => document.documentElement.classList.toggle('dark', dark), theme === 'dark');
    await page.locator('[data-testid="viewlog-chart"][data-painted="1"]').waitFor();
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    await page.screenshot({ path: join(SHOTS, `${name}-${theme}.png`), fullPage: true });
  }
  await page.evaluate(() => document.documentElement.classList.remove('dark'));
  // And on a narrow window, where the header and the numbers wrap.
  const viewport = page.viewportSize()!;
  await page.setViewportSize({ width: 420, height: 900 });
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  await page.screenshot({ path: join(SHOTS, `${name}-narrow.png`), fullPage: true });
  await page.setViewportSize(viewport);
}

async function download(page: Page, start: () => Promise<unknown>): Promise<{ name: string; file: string }> {
  const [saved] = (await Promise.all([page.waitForEvent('download', { timeout: 60_000 }), start()])) as [Download, unknown];
  const file = join(work, saved.suggestedFilename());
  await saved.saveAs(file);
  return { name: saved.suggestedFilename(), file };
}

// Page size in points of a one-page PDF.
function pdfPageSize(file: string): { width: number; height: number; pages: number } {
  const info = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
  const size = /^Page size:\s+([\d.]+) x ([\d.]+) pts/m.exec(info);
  const pages = /^Pages:\s+(\d+)/m.exec(info);
  if (!size || !pages) throw new Error(`pdfinfo: ${info}`);
  return { width: Number(size[1]), height: Number(size[2]), pages: Number(pages[1]) };
}

function pdfToPng(file: string, dpi: number): string {
  const prefix = file.replace(/\.pdf$/, '');
  execFileSync('pdftoppm', ['-png', '-r', String(dpi), '-singlefile', file, prefix]);
  return `${prefix}.png`;
}

function jpegSize(file: string): { width: number; height: number } {
  const bytes = readFileSync(file);
  expect([...bytes.subarray(0, 3)]).toEqual([0xff, 0xd8, 0xff]);
  // Walk the segments to the frame header (SOF0..SOF2), which holds the height and width.
  let at = 2;
  while (at < bytes.length) {
    const marker = bytes[at + 1];
    const length = bytes.readUInt16BE(at + 2);
    if (marker >= 0xc0 && marker <= 0xc2) return { height: bytes.readUInt16BE(at + 5), width: bytes.readUInt16BE(at + 7) };
    at += 2 + length;
  }
  throw new Error('no JPEG frame header');
}

const today = () => {
  const now = new Date();
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
};

describe('roast log viewer', () => {
  it('shows the key numbers, the cost, the chart, the info tab and the cupping scores; the favourite survives a reload', async () => {
    const page = await openViewer();
    await chartPainted(page);
    expect(await text(page, 'viewlog-name')).toBe('구지 시음 로스팅');
    expect(await page.evaluate(() => performance.getEntriesByName('viewlog:chart-painted').length)).toBe(1);

    expect([
      await stat(page, 'stat-total-time'),
      await stat(page, 'stat-input-temp'),
      await stat(page, 'stat-output-temp'),
      await stat(page, 'stat-input-amount'),
      await stat(page, 'stat-output-amount'),
      await stat(page, 'stat-weight-loss'),
    ]).toEqual(['10:00', '200°C', '212°C', '1,000g', '850g', '15.0%']);
    // 1 kg at 18,000 won per kg; per gram of the 850 g roasted.
    expect(await text(page, 'viewlog-cost')).toBe('생두 원가 18,000원 배출 1g당 21.2원');

    // BT in red, ET in blue, BT RoR in orange, ET RoR in green.
    for (const colour of [[0xef, 0x5b, 0x54], [0x3b, 0x82, 0xf6], [0xf9, 0x73, 0x16], [0x22, 0xc5, 0x5e]] as [number, number, number][]) {
      expect(await canvasPixelsNear(page, colour), `colour ${colour}`).toBeGreaterThan(100);
    }

    expect(await text(page, 'info-roaster')).toBe('스트롱홀드 S7X');
    expect(await text(page, 'info-first-crack')).toBe('8:00');
    expect(await text(page, 'info-dtr')).toBe('20.0%');
    expect(await text(page, 'info-phases')).toBe('건조 4:00 마이야르 4:00 발달 2:00');
    expect(await text(page, 'info-weight-loss')).toBe('15.0%');
    expect(await text(page, 'info-cupping')).toMatch(/^2024\. ?6\. ?16\.? 84\.3 2024\. ?6\. ?18\.? 86\.5$/);
    expect(await text(page, 'info-notes')).toBe('첫 번째 테스트 로스팅');
    const labels = await page.locator('.viewlog-facts dt').allTextContents();
    expect(labels.indexOf('DTR (발달 시간 비율)')).toBeGreaterThan(labels.indexOf('1차 크랙'));
    expect(labels.indexOf('커핑 점수')).toBeGreaterThan(labels.indexOf('감량률'));

    const cupping = new URL(await page.getByTestId('viewlog-cupping').getAttribute('href') ?? '', baseUrl);
    expect([cupping.pathname, cupping.searchParams.get('logId'), cupping.searchParams.get('logName'), cupping.searchParams.get('beanName')])
      .toEqual(['/ko/cupping', logId, '구지 시음 로스팅', '에티오피아 구지']);

    await shoot(page, 'viewlog-ko');

    const star = page.getByTestId('viewlog-favorite');
    expect(await star.getAttribute('aria-pressed')).toBe('false');
    await star.click();
    expect(await star.getAttribute('aria-pressed')).toBe('true');
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('favoriteRoastingLogs'))) ?? '[]')).toEqual([logId]);

    await page.getByTestId('viewlog-theme').click();
    expect(await page.evaluate(() => [document.documentElement.classList.contains('dark'), localStorage.getItem('darkMode')])).toEqual([true, 'true']);

    // The same log by the query key, after a reload of the page, with the weights now in kilograms.
    await page.evaluate(() => localStorage.setItem('weightUnit', 'kg'));
    await page.goto(`${baseUrl}/ko/roasting/view-log?id=${logId}`);
    await chartPainted(page);
    expect(await page.getByTestId('viewlog-favorite').getAttribute('aria-pressed')).toBe('true');
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(true);
    expect([await stat(page, 'stat-input-amount'), await stat(page, 'stat-output-amount'), await text(page, 'info-weights')])
      .toEqual(['1kg', '0.85kg', '1kg / 0.85kg']);
  });

  it('draws the illustrative curve for a log saved without samples', async () => {
    const token = await passwordToken(baseUrl, anonKey, user.email, user.password);
    const { logId: manual } = await seedViewLog({ baseUrl, anonKey, token }, { samples: 0, logName: '수기 로스팅' });
    const page = await openViewer(manual);
    await chartPainted(page);
    await page.getByText('예시 곡선을 보여 드립니다').waitFor();
    expect(await canvasPixelsNear(page, [0xef, 0x5b, 0x54])).toBeGreaterThan(100);
    expect(await stat(page, 'stat-input-temp')).toBe('-');
  });

  it('leaves out the cost and the cupping scores when their rows cannot be read', async () => {
    sql(db, 'revoke select on public.coffees, public.cupping_sessions from authenticated;');
    try {
      const page = await openViewer();
      await chartPainted(page);
      expect(await text(page, 'info-notes')).toBe('첫 번째 테스트 로스팅');
      expect(await stat(page, 'stat-weight-loss')).toBe('15.0%');
      expect(await page.getByTestId('viewlog-cost').count()).toBe(0);
      expect(await page.getByTestId('info-cupping').count()).toBe(0);
    } finally {
      sql(db, 'grant select on public.coffees, public.cupping_sessions to authenticated;');
    }
  });

  it('opens in the theme remembered under "theme" when "darkMode" is absent', async () => {
    const page = await openViewer();
    await chartPainted(page);
    await page.evaluate(() => {
      localStorage.removeItem('darkMode');
      localStorage.setItem('theme', 'dark');
    });
    await page.reload();
    await chartPainted(page);
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(true);
  });

  it('shows not-found for another user\'s log, a hidden log and a malformed id', async () => {
    const other = await createUser('viewlog-other');
    const { logId: foreign } = await seedViewLog({ baseUrl, anonKey, token: await passwordToken(baseUrl, anonKey, other.email, other.password) });
    const { logId: hidden } = await seedViewLog({ baseUrl, anonKey, token: await passwordToken(baseUrl, anonKey, user.email, user.password) }, { logName: '숨긴 로스팅' });
    sql(db, `update public.roasting_logs set is_hidden = true where id = :'id'`, { id: hidden });

    const page = await openViewer(foreign);
    for (const id of [foreign, hidden, 'not-a-uuid']) {
      await page.goto(`${baseUrl}${viewerPath('ko', id)}`);
      await page.getByTestId('viewlog-not-found').waitFor();
      expect(await text(page, 'viewlog-not-found'), id).toBe('404 로스팅 기록을 찾을 수 없습니다. 대시보드로 돌아가기');
      expect(await page.getByRole('link', { name: '대시보드로 돌아가기' }).getAttribute('href')).toBe('/ko/roasting');
    }
    expect(await page.locator('[data-testid="viewlog-chart"]').count()).toBe(0);
  });

  it('speaks English on /en', async () => {
    const page = await openViewer(logId, 'en');
    await chartPainted(page);
    expect(await page.evaluate(() => document.documentElement.lang)).toBe('en');
    const labels = await page.locator('.viewlog-stat__label').allTextContents();
    expect(labels).toEqual(['Total time', 'Charge temp', 'Drop temp', 'Charge weight', 'Drop weight', 'Weight loss']);
    expect(await text(page, 'viewlog-cost')).toBe('Green-bean cost ₩18,000 ₩21.2 per g roasted');
    expect(await page.locator('.viewlog-facts dt').allTextContents()).toContain('Cupping score');
    expect(await page.getByTestId('viewlog-cupping').getAttribute('href')).toMatch(/^\/en\/cupping\?/);
    // Nothing on the page but the user's own data is Korean.
    const chrome = await page.locator('.viewlog-header__tools, .viewlog-stats, .viewlog-facts dt, .viewlog-tabs').allTextContents();
    expect(chrome.join(' ')).not.toMatch(/\p{Script=Hangul}/u);
    await shoot(page, 'viewlog-en');
  });
});

describe('community share of a log', () => {
  const shareRows = () =>
    JSON.parse(sql(db, `select coalesce(json_agg(json_build_object('title', title, 'description', description, 'tags', tags,
                          'is_public', is_public, 'bean_name', bean_name, 'roast_level', roast_level,
                          'keys', (select json_agg(k order by k) from jsonb_object_keys(roast_data) k),
                          'samples', jsonb_array_length(roast_data->'temperatureData'),
                          'inputAmount', roast_data->'inputAmount', 'outputAmount', roast_data->'outputAmount')), '[]')
                        from public.shared_profiles where roasting_log_id = :'log'`, { log: logId }));

  it('publishes the viewer\'s part of the roast, reports a second share as already shared, and takes the share down', async () => {
    const page = await openViewer();
    await chartPainted(page);
    await page.getByTestId('viewlog-share').click();
    const dialog = page.getByTestId('viewlog-share-dialog');
    expect(await dialog.locator('input[name=title]').inputValue()).toBe('구지 시음 로스팅');
    await dialog.locator('input[name=title]').fill('  구지 라이트 프로파일 ');
    await dialog.locator('textarea[name=description]').fill('꽃향이 살아 있는 라이트 로스팅');
    await dialog.locator('input[name=tags]').fill('라이트, 에티오피아, , 라이트');
    await dialog.getByRole('button', { name: '공유하기' }).click();
    await expect.poll(() => toasts(page)).toContain('커뮤니티에 공유했습니다.');
    expect(await page.getByTestId('viewlog-share').textContent()).toBe('공유됨');
    expect(shareRows()).toEqual([{
      title: '구지 라이트 프로파일', description: '꽃향이 살아 있는 라이트 로스팅', tags: ['라이트', '에티오피아'], is_public: true,
      bean_name: '에티오피아 구지', roast_level: 'Medium', keys: ['events', 'inputAmount', 'outputAmount', 'temperatureData'],
      samples: 1201, inputAmount: 1000, outputAmount: 850,
    }]);

    await page.getByTestId('viewlog-share').click();
    await dialog.getByTestId('viewlog-share-state').waitFor();
    await dialog.getByRole('button', { name: '공유하기' }).click();
    await expect.poll(() => dialog.getByRole('alert').textContent()).toBe('이미 커뮤니티에 공유된 로스팅입니다.');
    expect(shareRows()).toHaveLength(1);

    await dialog.getByRole('button', { name: '공유 해제' }).click();
    await expect.poll(() => toasts(page)).toContain('공유를 해제했습니다.');
    expect(shareRows()).toEqual([]);
    expect(await page.getByTestId('viewlog-share').textContent()).toBe('커뮤니티에 공유');
  });
});

describe('exports of a log', () => {
  const RED: [number, number, number] = [0xef, 0x5b, 0x54];

  it('downloads the chart card as a JPG at twice its size and as a landscape PDF of the card\'s size', async () => {
    const page = await openViewer();
    await chartPainted(page);
    const card = (await page.locator('.viewlog-chart-card').boundingBox())!;
    const fileName = `${today()}_구지-시음-로스팅`;

    await page.getByTestId('viewlog-export').click();
    const jpg = await download(page, () => page.getByTestId('viewlog-export-jpg').click());
    expect(jpg.name).toBe(`${fileName}.jpg`);
    const image = jpegSize(jpg.file);
    expect(image.width).toBeCloseTo(card.width * 2, -1);
    expect(image.height).toBeCloseTo(card.height * 2, -1);
    await expect.poll(() => toasts(page)).toContain('JPG 이미지를 저장했습니다.');

    await page.getByTestId('viewlog-export').click();
    const pdf = await download(page, () => page.getByTestId('viewlog-export-pdf').click());
    expect(pdf.name).toBe(`${fileName}.pdf`);
    const size = pdfPageSize(pdf.file);
    expect(size.pages).toBe(1);
    expect(size.width).toBeGreaterThan(size.height);
    expect(size.width / size.height).toBeCloseTo(image.width / image.height, 2);
    // One point per CSS pixel of the card: the capture's pixels divided by its scale.
    expect(size.width).toBeCloseTo(image.width / 2, 0);
    expect(size.height).toBeCloseTo(image.height / 2, 0);
    await expect.poll(() => toasts(page)).toContain('PDF를 저장했습니다.');
    const rendered = pdfToPng(pdf.file, 72);
    expect(pngPixelsNear(rendered, RED)).toBeGreaterThan(200);
    if (SHOTS) execFileSync('cp', [rendered, join(SHOTS, 'viewlog-export-pdf.png')]);
  });

  it('saves the bag label as a portrait PDF whose QR code leads to the service\'s web address', async () => {
    const page = await openViewer();
    await chartPainted(page);
    await page.getByTestId('viewlog-export').click();
    await page.getByTestId('viewlog-export-label').click();
    const dialog = page.getByRole('dialog');
    expect(await dialog.getByRole('heading').textContent()).toBe('봉투 라벨');
    await dialog.getByText('흑백 라벨 · PDF로 저장해 인쇄하세요').waitFor();
    const label = page.getByTestId('viewlog-label');
    const roast = today().replaceAll('-', '.');
    expect((await label.textContent())?.replace(/\s+/g, '')).toContain(`에티오피아구지G1로스팅${roast}유통기한`);
    expect(await label.textContent()).toContain('850g');
    const now = new Date();
    const bestBy = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 60);
    const dotted = (d: Date) => `${d.getFullYear()}.${String(d.getMonth() + 1).padStart(2, '0')}.${String(d.getDate()).padStart(2, '0')}`;
    expect((await label.textContent())?.replace(/\s+/g, '')).toContain(`유통기한${dotted(bestBy)}`);
    await page.getByTestId('viewlog-label-qr').waitFor();
    if (SHOTS) await page.screenshot({ path: join(SHOTS, 'viewlog-label-dialog.png') });

    const pdf = await download(page, () => page.getByTestId('viewlog-label-download').click());
    expect(pdf.name).toBe('label_에티오피아_구지_G1.pdf');
    const size = pdfPageSize(pdf.file);
    expect(size.pages).toBe(1);
    expect(size.height).toBeGreaterThan(size.width);

    const rendered = pdfToPng(pdf.file, 200);
    const png = PNG.sync.read(readFileSync(rendered));
    const code = jsQR(new Uint8ClampedArray(png.data), png.width, png.height);
    expect(code?.data).toBe(baseUrl);
    if (SHOTS) execFileSync('cp', [rendered, join(SHOTS, 'viewlog-label.png')]);
  });
});
