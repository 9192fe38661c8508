// @ts-check
// Benchmarks of the live chart in Debian's Chromium, driven over the DevTools Protocol (playwright-core's CDP
// session) on the harness page /ko/dev/live-chart, built for this run and served from loopback.
//   chart_append_ratio: p99 of append-to-next-frame with a one-hour curve (4 × 7,200 points), over the p99 of a
//     bare Canvas 2D redraw of the same four polylines on a canvas of the same size, alternating in rounds.
//   overlay_append: p99 of append-to-next-frame with five one-hour reference overlays over the same one-hour curve,
//     over the p99 without overlays, alternating in rounds on the same page.
//   live_heap_ratio: JS heap after a forced GC at the end of a one-hour roast run at accelerated time through the
//     real session and chart, over (the heap after its first minute + the curve's JSON byte size).
// `--screenshot DIR` instead saves mid-roast PNGs of the harness in both themes.
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { buildSite } from '../../tests/lib/site.mjs';
import { figure, percentile } from '../lib/stats.mjs';
import { serveSite } from './static-server.mjs';

const repo = fileURLToPath(new URL('../../', import.meta.url));
const { chromium } = createRequire(join(repo, 'tests/package.json'))('playwright-core');

const ONE_HOUR_SAMPLES = 7200;
const ROUNDS = 6;
const PER_ROUND = 50;
// Fast enough for a short run, slow enough that the page keeps up with every half-second tick.
const HEAP_SCALE = Number(process.env.LIVE_HEAP_SCALE ?? 20);

async function openHarness(browser, base, query) {
  const context = await browser.newContext({ viewport: { width: 1200, height: 900 }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  await page.goto(`${base}/ko/dev/live-chart${query}`);
  await page.waitForFunction(() => window.__cremaLiveChart !== undefined);
  return { context, page };
}

async function appendRatio(browser, base) {
  const { context, page } = await openHarness(browser, base, '?events=0');
  await page.evaluate((n) => window.__cremaLiveChart.loadSynthetic(n), ONE_HOUR_SAMPLES);
  const append = [];
  const bare = [];
  await page.evaluate(() => window.__cremaLiveChart.appendFrames(10));
  for (let round = 0; round < ROUNDS; round++) {
    append.push(...(await page.evaluate((n) => window.__cremaLiveChart.appendFrames(n), PER_ROUND)));
    bare.push(...(await page.evaluate((n) => window.__cremaLiveChart.baselineFrames(n), PER_ROUND)));
  }
  await context.close();
  const a = percentile(append, 0.99);
  const b = percentile(bare, 0.99);
  console.log(`# chart_append: p99 ${a.toFixed(2)} ms, p50 ${percentile(append, 0.5).toFixed(2)} ms over ${append.length} appends; bare redraw p99 ${b.toFixed(2)} ms, p50 ${percentile(bare, 0.5).toFixed(2)} ms`);
  figure('chart_append_ratio', a / b, 'x', '<=', '1.5');
}

async function overlayAppend(browser, base) {
  const { context, page } = await openHarness(browser, base, '?events=0');
  const plain = [];
  const overlaid = [];
  for (let round = 0; round < ROUNDS; round++) {
    for (const [overlays, into] of [[0, plain], [5, overlaid]]) {
      await page.evaluate(([n, k]) => window.__cremaLiveChart.loadSynthetic(n, k), [ONE_HOUR_SAMPLES, overlays]);
      await page.evaluate(() => window.__cremaLiveChart.appendFrames(10));
      into.push(...(await page.evaluate((n) => window.__cremaLiveChart.appendFrames(n), PER_ROUND)));
    }
  }
  await context.close();
  const a = percentile(overlaid, 0.99);
  const b = percentile(plain, 0.99);
  console.log(`# overlay_append: p99 ${a.toFixed(2)} ms with five one-hour overlays, ${b.toFixed(2)} ms without, over ${overlaid.length} appends each`);
  figure('overlay_append', a / b, 'x', '<=', '1.3');
}

async function heapRatio(browser, base) {
  const { context, page } = await openHarness(browser, base, '?events=0');
  const cdp = await context.newCDPSession(page);
  await cdp.send('HeapProfiler.enable');
  const heap = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.send('HeapProfiler.collectGarbage');
    return (await cdp.send('Runtime.getHeapUsage')).usedSize;
  };
  await page.evaluate((scale) => window.__cremaLiveChart.startRoast(scale), HEAP_SCALE);
  await page.evaluate(() => window.__cremaLiveChart.waitForElapsed(60));
  const minute = await heap();
  const end = await page.evaluate(() => window.__cremaLiveChart.waitForElapsed(3600));
  const hour = await heap();
  await page.evaluate(() => window.__cremaLiveChart.stop());
  await context.close();
  const bytes = end.curveBytes ?? 0;
  console.log(`# live_heap: ${(hour / 1e6).toFixed(2)} MB after one hour (${end.samples} samples, scale ${HEAP_SCALE}), ${(minute / 1e6).toFixed(2)} MB after one minute, curve JSON ${(bytes / 1e6).toFixed(2)} MB`);
  figure('live_heap_ratio', hour / (minute + bytes), 'x', '<=', '1.5');
}

async function screenshots(browser, base, dir) {
  for (const theme of ['light', 'dark']) {
    const { context, page } = await openHarness(browser, base, '?scale=40');
    if (theme === 'dark') await page.evaluate(() => document.documentElement.classList.add('dark'));
    // The cookie notice would cover the secondary chart.
    await page.getByRole('button', { name: '필수만 허용' }).click().catch(() => {});
    await page.evaluate(() => window.__cremaLiveChart.waitForElapsed(560));
    await page.mouse.move(600, 500);
    await page.waitForTimeout(300);
    const path = join(dir, `live-chart-${theme}.png`);
    await page.screenshot({ path, fullPage: true });
    console.log(`# screenshot ${path}`);
    await context.close();
  }
}

async function main() {
  const args = process.argv.slice(2);
  const shotDir = args[0] === '--screenshot' ? args[1] : null;
  const which = shotDir ? [] : args.length > 0 ? args : ['chart_append_ratio', 'overlay_append', 'live_heap_ratio'];
  const site = mkdtempSync(join(tmpdir(), 'live-chart-site-'));
  let server = null;
  let browser = null;
  try {
    buildSite(site, { anonKey: 'bench' });
    server = await serveSite(site);
    browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--js-flags=--expose-gc'],
    });
    if (shotDir) await screenshots(browser, server.url, shotDir);
    if (which.includes('chart_append_ratio')) await appendRatio(browser, server.url);
    if (which.includes('overlay_append')) await overlayAppend(browser, server.url);
    if (which.includes('live_heap_ratio')) await heapRatio(browser, server.url);
  } finally {
    await browser?.close();
    await server?.close();
    rmSync(site, { recursive: true, force: true });
  }
}

await main();
