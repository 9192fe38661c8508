// @ts-check
// Benchmark: exec of crema-log to DOMContentLoaded of /ko/login, as a ratio to startup-baseline (the least a
// WebKitGTK program does to show the same site from disk), alternating runs under one display, medians compared.
import { once } from 'node:events';
import { join } from 'node:path';

import { binPath, buildDir } from '../../tests/lib/paths.mjs';
import { tempFolder } from '../../tests/desktop/lib/desktop.mjs';
import { startDisplay } from '../../tests/desktop/lib/display.mjs';
import { lineLog, mustBeExecutable, spawnGroup, stopGroup } from '../../tests/lib/processes.mjs';
import { figure, median } from '../lib/stats.mjs';

const RUNS = 7;
const READY = '[bench] DOMContentLoaded';

/**
 * Milliseconds from exec to the DOMContentLoaded line; the program then quits by itself.
 * @param {string} binary @param {string[]} args @param {NodeJS.ProcessEnv} env
 */
async function timeToReady(binary, args, env) {
  const started = process.hrtime.bigint();
  const child = spawnGroup(binary, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const stdout = lineLog(/** @type {NodeJS.ReadableStream} */ (child.stdout));
  const stderr = lineLog(/** @type {NodeJS.ReadableStream} */ (child.stderr));
  try {
    await stdout.waitFor(READY, { timeoutMs: 30000 });
    const ms = Number(process.hrtime.bigint() - started) / 1e6;
    const exited = once(child, 'exit');
    const late = setTimeout(() => stopGroup(child), 10000);
    await exited;
    clearTimeout(late);
    return ms;
  } catch (e) {
    await stopGroup(child);
    throw new Error(`${binary}: ${e}\n${stderr.text()}`);
  }
}

async function main() {
  const host = binPath('crema-log');
  const baseline = binPath('startup-baseline');
  mustBeExecutable(host);
  mustBeExecutable(baseline);
  const display = await startDisplay();
  const folder = await tempFolder();
  /** @type {NodeJS.ProcessEnv} */
  const env = {
    ...process.env,
    DISPLAY: display.display,
    HOME: join(folder.root, 'home'),
    XDG_DATA_HOME: join(folder.root, 'data'),
    CREMA_EXIT_AFTER_DOMCONTENTLOADED: '1',
  };
  delete env.WAYLAND_DISPLAY;
  const runHost = () => timeToReady(host, [], env);
  const runBaseline = () => timeToReady(baseline, [join(buildDir(), 'site')], env);
  try {
    // One unmeasured run each fills the page cache and creates the data folders.
    await runHost();
    await runBaseline();
    const hostMs = [];
    const baselineMs = [];
    for (let i = 0; i < RUNS; i++) {
      baselineMs.push(await runBaseline());
      hostMs.push(await runHost());
    }
    figure('startup', median(hostMs) / median(baselineMs), 'x', '<=', '1.10');
    console.log(
      `# startup: crema-log median ${median(hostMs).toFixed(1)} ms, baseline median ${median(baselineMs).toFixed(1)} ms, ${RUNS} runs each`,
    );
  } finally {
    await folder.remove();
    await display.stop();
  }
}

await main();
