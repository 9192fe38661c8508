// @ts-check
// bench loglist_append: on the roast log list (/ko/roasting-logs) in Debian's Chromium against crema-cloud on a
// throwaway cluster, the time from scrolling the sentinel into view to the frame painted after the next 20 rows
// were added, with 2,000 rows already listed, over the same with 20 listed, in the same run. Each sample includes
// the page read from the service, which is the same on both sides; what grows with the list is the page's work.
import { randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { sql } from '../../tests/lib/cluster.mjs';
import { startBenchService } from '../lib/bench-service.mjs';
import { figure, median } from '../lib/stats.mjs';

const repo = fileURLToPath(new URL('../../', import.meta.url));
const { chromium } = createRequire(join(repo, 'tests/package.json'))('playwright-core');

const LOADED = 2000;
const SAMPLES = 15;
const PAGE = 20;

// In the page: scroll the sentinel into view and time it to the frame after `PAGE` more rows are in the table.
/** @param {import('playwright-core').Page} page @returns {Promise<number>} */
function timedAppend(page) {
  return page.evaluate((pageSize) => new Promise((done) => {
    const body = /** @type {HTMLElement} */ (document.querySelector('.logs-table tbody'));
    const want = body.children.length + pageSize;
    const start = performance.now();
    const watch = new MutationObserver(() => {
      if (body.children.length < want) return;
      watch.disconnect();
      requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)));
    });
    watch.observe(body, { childList: true });
    /** @type {HTMLElement} */ (document.querySelector('.logs-sentinel')).scrollIntoView({ block: 'end' });
  }), PAGE);
}

/** @param {import('playwright-core').Page} page @param {number} count */
async function listUntil(page, count) {
  while ((await page.locator('[data-testid="logs-row"]').count()) < count) await timedAppend(page);
}

async function main() {
  const work = mkdtempSync(join(tmpdir(), 'loglist-bench-'));
  /** @type {(() => Promise<unknown> | unknown)[]} */
  const cleanups = [() => rmSync(work, { recursive: true, force: true })];
  try {
    const { cluster, cloud, anonKey: key } = await startBenchService(work, 'loglist_bench', cleanups);

    const email = `loglist-${randomBytes(4).toString('hex')}@bench.local`;
    const password = 'correct-horse-9';
    const signUp = await fetch(`${cloud.url}/auth/v1/signup`, {
      method: 'POST',
      headers: { apikey: key, 'Content-Type': 'application/json' },
      body: JSON.stringify({ email, password, data: { name: '벤치' } }),
    });
    const { user } = await signUp.json();
    if (!user?.id) throw new Error(`sign-up failed: ${signUp.status}`);
    const rows = LOADED + PAGE * (SAMPLES + 1);
    sql(cluster.db, `insert into public.roasting_logs (user_id, log_name, bean_name, input_amount, output_amount, elapsed_time,
                                                      first_crack_time, created_at)
                     select :'user', format('벤치 로그 %s', i), '케냐 AA', 1000, 850, 600, 480, now() - make_interval(secs => i)
                       from generate_series(1, ${rows}) i`, { user: user.id });

    const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu', '--no-first-run'] });
    cleanups.push(() => browser.close());
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'ko-KR' });
    const page = await context.newPage();
    await page.goto(`${cloud.url}/ko/login`);
    await page.locator('input[name=email]').fill(email);
    await page.locator('input[name=password]').fill(password);
    await page.locator('form button[type=submit]').click();
    await page.waitForURL((url) => !url.pathname.endsWith('/login'));

    // Twenty listed: a fresh page for every sample, so each append is the first.
    const short = [];
    for (let i = 0; i < SAMPLES; i++) {
      await page.goto(`${cloud.url}/ko/roasting-logs`);
      await page.locator('[data-testid="logs-row"]').nth(PAGE - 1).waitFor();
      short.push(await timedAppend(page));
    }
    // Two thousand listed, then the next pages one after the other.
    await page.goto(`${cloud.url}/ko/roasting-logs`);
    await page.locator('[data-testid="logs-row"]').nth(PAGE - 1).waitFor();
    await listUntil(page, LOADED);
    const long = [];
    for (let i = 0; i < SAMPLES; i++) long.push(await timedAppend(page));

    const a = median(long);
    const b = median(short);
    console.log(`# loglist_append: median ${a.toFixed(1)} ms with ${LOADED}+ rows listed (max ${Math.max(...long).toFixed(1)}), ${b.toFixed(1)} ms with ${PAGE} (max ${Math.max(...short).toFixed(1)}), ${SAMPLES} samples each`);
    figure('loglist_append', a / b, 'x', '<=', '1.5');
  } finally {
    for (const cleanup of cleanups.reverse()) await cleanup();
  }
}

await main();
