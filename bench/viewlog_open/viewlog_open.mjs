// @ts-check
// viewlog_open: in Debian's Chromium, the time from navigation to the roast log viewer's first chart paint for a
// log with a one-hour curve (7,200 samples, two cupping records), over the same for a 10-sample log with the same
// length and cuppings, alternating in the same run. The site is built for this run and served by crema-cloud from
// loopback over a throwaway cluster; both logs are saved through save_roasting_log_with_stock as the live screen
// saves one (tests/lib/view-log-fixture.mjs).
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { startCloud } from '../../tests/lib/cloud.mjs';
import { startCluster } from '../../tests/lib/cluster.mjs';
import { passwordSession, seedViewLog } from '../../tests/lib/view-log-fixture.mjs';
import { buildSite } from '../../tests/lib/site.mjs';
import { figure, median } from '../lib/stats.mjs';

const repo = fileURLToPath(new URL('../../', import.meta.url));
const { chromium } = createRequire(join(repo, 'tests/package.json'))('playwright-core');

const ONE_HOUR_S = 3600;
const SAMPLES = { hour: 7200, baseline: 10 };
const WARM_UP = 2;
const ROUNDS = 9;
const PAINTED = 'viewlog:chart-painted';

/** @param {string} outDir @param {string} anonKey */
/** @param {string} baseUrl @param {string} anonKey */
async function signedUpSession(baseUrl, anonKey) {
  const email = `viewlog-bench-${Date.now()}@test.local`;
  const password = 'correct-horse-9';
  const signUp = await fetch(`${baseUrl}/auth/v1/signup`, {
    method: 'POST',
    headers: { apikey: anonKey, 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, password }),
  });
  if (!signUp.ok) throw new Error(`sign-up failed: ${signUp.status} ${await signUp.text()}`);
  return passwordSession(baseUrl, anonKey, email, password);
}

/**
 * Milliseconds from the navigation's start to the chart's first paint.
 * @param {import('playwright-core').Page} page @param {string} url
 */
async function openToPaint(page, url) {
  await page.goto(url, { waitUntil: 'commit' });
  await page.waitForSelector('[data-testid="viewlog-chart"][data-painted="1"]', { timeout: 60_000 });
  return page.evaluate((name) => {
    const mark = performance.getEntriesByName(name, 'mark')[0];
    if (!mark) throw new Error(`no ${name} mark`);
    return mark.startTime;
  }, PAINTED);
}

async function main() {
  const work = mkdtempSync(join(tmpdir(), 'crema-bench-viewlog-'));
  const cleanups = [() => rmSync(work, { recursive: true, force: true })];
  try {
    const secretFile = join(work, 'secret');
    writeFileSync(secretFile, `${randomBytes(48).toString('base64url')}\n`, { mode: 0o600 });
    const anonKey = execFileSync('node', [join(repo, 'tools/api-key.mjs'), 'anon', secretFile]).toString().trim();
    const site = join(work, 'site');
    buildSite(site, { anonKey });

    const cluster = await startCluster({ name: 'crema_bench_viewlog', dir: join(work, 'pg') });
    cleanups.push(cluster.stop);
    const db = cluster.db;
    const cloud = await startCloud([
      '--db', `host=${db.dir} port=${db.port} dbname=${db.name} user=authenticator`,
      '--jwt-secret-file', secretFile, '--listen', '127.0.0.1', '--port', '0',
      '--storage-root', join(work, 'storage'), '--site', site,
      '--limit-signins', '1000', '--limit-api', '100000',
    ], { keepChars: 20_000 });
    cleanups.push(() => cloud.stop(5_000));

    const session = await signedUpSession(cloud.url, anonKey);
    const service = { baseUrl: cloud.url, anonKey, token: session.access_token };
    const hour = await seedViewLog(service, { samples: SAMPLES.hour, totalS: ONE_HOUR_S });
    const baseline = await seedViewLog(service, { samples: SAMPLES.baseline, totalS: ONE_HOUR_S });
    const curveBytes = JSON.stringify(hour.payload.temperature_data).length;

    const browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'],
    });
    cleanups.push(() => browser.close());
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, deviceScaleFactor: 1 });
    // Signed in before the first script runs, as after an earlier visit; the cookie question already answered.
    await context.addInitScript(
      ([stored]) => {
        localStorage.setItem('crema-log-auth', stored);
      },
      [JSON.stringify(session)],
    );
    const page = await context.newPage();
    const url = (/** @type {string} */ id) => `${cloud.url}/ko/roasting/view-log/${id}`;

    /** @type {{ hour: number[], baseline: number[] }} */
    const times = { hour: [], baseline: [] };
    for (let round = 0; round < WARM_UP + ROUNDS; round++) {
      // Alternate which goes first, so neither always follows the other's caches.
      const order = round % 2 ? /** @type {const} */ (['baseline', 'hour']) : /** @type {const} */ (['hour', 'baseline']);
      for (const which of order) {
        const ms = await openToPaint(page, url(which === 'hour' ? hour.logId : baseline.logId));
        if (round >= WARM_UP) times[which].push(ms);
      }
    }
    const a = median(times.hour);
    const b = median(times.baseline);
    const list = (/** @type {number[]} */ values) => values.map((v) => v.toFixed(0)).join(' ');
    console.log(`# viewlog_open: median ${a.toFixed(1)} ms with ${SAMPLES.hour} samples (curve JSON ${(curveBytes / 1e6).toFixed(2)} MB), ${b.toFixed(1)} ms with ${SAMPLES.baseline}; ${ROUNDS} navigations each after ${WARM_UP} warm-up rounds`);
    console.log(`# viewlog_open samples (ms): hour ${list(times.hour)}; baseline ${list(times.baseline)}`);
    figure('viewlog_open', a / b, 'x', '<=', '1.5');
  } finally {
    for (const cleanup of cleanups.reverse()) await cleanup();
  }
}

await main();
