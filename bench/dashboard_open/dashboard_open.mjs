// @ts-check
// bench dashboard_open: in Debian's Chromium against crema-cloud on a throwaway cluster, the time from navigation
// to /ko/roasting until the frame painted with the logs tab's first page of 20 rows, for a user holding 1,000 logs
// whose curves have 1,440 samples (12 minutes at two a second), over the same for a user holding 20 such logs,
// samples taken in turns in the same run.
import { randomBytes } from 'node:crypto';
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { roastCurve } from '../../tests/lib/view-log-fixture.mjs';
import { sql } from '../../tests/lib/cluster.mjs';
import { startBenchService } from '../lib/bench-service.mjs';
import { figure, median } from '../lib/stats.mjs';

const repo = fileURLToPath(new URL('../../', import.meta.url));
const { chromium } = createRequire(join(repo, 'tests/package.json'))('playwright-core');

const MANY = 1000;
const FEW = 20;
const SAMPLES = 9;
const CURVE = roastCurve(1440, 720);

/** @param {import('playwright-core').Page} page @param {string} url @returns {Promise<number>} */
async function timedOpen(page, url) {
  await page.goto(url, { waitUntil: 'commit' });
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="dash-log-row"]').length >= 20, undefined, { timeout: 60_000 });
  // performance.now() counts from the navigation's start.
  return page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now())))));
}

async function main() {
  const work = mkdtempSync(join(tmpdir(), 'dashboard-bench-'));
  /** @type {(() => Promise<unknown> | unknown)[]} */
  const cleanups = [() => rmSync(work, { recursive: true, force: true })];
  try {
    const { cluster, cloud, anonKey: key } = await startBenchService(work, 'dashboard_bench', cleanups);

    const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu', '--no-first-run'] });
    cleanups.push(() => browser.close());
    // The server reads the curve file itself, as its own system user.
    const curveDir = mkdtempSync(join(tmpdir(), 'dashboard-curve-'));
    cleanups.push(() => rmSync(curveDir, { recursive: true, force: true }));
    chmodSync(curveDir, 0o755);
    const curveFile = join(curveDir, 'curve.json');
    writeFileSync(curveFile, JSON.stringify(CURVE), { mode: 0o644 });

    /** @param {number} logs */
    async function userWith(logs) {
      const email = `dashboard-${randomBytes(4).toString('hex')}@bench.local`;
      const password = 'correct-horse-9';
      const signUp = await fetch(`${cloud.url}/auth/v1/signup`, {
        method: 'POST',
        headers: { apikey: key, 'Content-Type': 'application/json' },
        body: JSON.stringify({ email, password, data: { name: '벤치' } }),
      });
      const { user } = await signUp.json();
      if (!user?.id) throw new Error(`sign-up failed: ${signUp.status}`);
      sql(cluster.db, `insert into public.roasting_logs (user_id, log_name, bean_name, machine, input_amount, output_amount, elapsed_time,
                                                        temperature_data, created_at)
                       select :'user', format('벤치 로그 %s', i), '케냐 AA', 'Probat', 1000, 850, 720, c.curve,
                              now() - make_interval(mins => i)
                         from generate_series(1, ${logs}) i, (select pg_read_file(:'curve')::jsonb as curve) c`,
      { user: user.id, curve: curveFile });
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'ko-KR' });
      await context.addInitScript(() => localStorage.setItem('crema-log-onboarding-completed', 'true'));
      const page = await context.newPage();
      await page.goto(`${cloud.url}/ko/login`);
      await page.locator('input[name=email]').fill(email);
      await page.locator('input[name=password]').fill(password);
      await page.locator('form button[type=submit]').click();
      await page.waitForURL((url) => !url.pathname.endsWith('/login'));
      return page;
    }

    const many = await userWith(MANY);
    const few = await userWith(FEW);
    const url = `${cloud.url}/ko/roasting?tab=logs`;
    // One warm-up each, then the two in turns so both see the same machine load.
    await timedOpen(many, url);
    await timedOpen(few, url);
    const long = [];
    const short = [];
    for (let i = 0; i < SAMPLES; i++) {
      long.push(await timedOpen(many, url));
      short.push(await timedOpen(few, url));
    }
    const a = median(long);
    const b = median(short);
    console.log(`# dashboard_open: median ${a.toFixed(1)} ms with ${MANY} logs of 1,440 samples (max ${Math.max(...long).toFixed(1)}), ${b.toFixed(1)} ms with ${FEW} (max ${Math.max(...short).toFixed(1)}), ${SAMPLES} samples each`);
    figure('dashboard_open', a / b, 'x', '<=', '1.5');
  } finally {
    for (const cleanup of cleanups.reverse()) await cleanup();
  }
}

await main();
