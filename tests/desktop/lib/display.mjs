// @ts-check
// What the windows run under: a display (the caller's, else a private Xvfb) and WebKitWebDriver on a free port.
import { freePort } from '../../lib/ports.mjs';
import { lineLog, sleep, spawnGroup, stopGroup } from '../../lib/processes.mjs';

/**
 * A display for the windows: the caller's DISPLAY when set, else a private Xvfb.
 * @returns {Promise<{ display: string, stop: () => Promise<void> }>}
 */
export async function startDisplay() {
  if (process.env.DISPLAY) return { display: process.env.DISPLAY, stop: async () => {} };
  const xvfb = spawnGroup('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp', '-noreset'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  const stderr = lineLog(/** @type {NodeJS.ReadableStream} */ (xvfb.stderr));
  const displayFd = /** @type {NodeJS.ReadableStream} */ (xvfb.stdio[3]);
  const number = await new Promise((resolve, reject) => {
    let text = '';
    displayFd.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb exited (${code}): ${stderr.text()}`)));
  });
  return { display: `:${number}`, stop: () => stopGroup(xvfb) };
}

/**
 * WebKitWebDriver on a free loopback port. The host it launches inherits `env`, and its output goes to `output`.
 * @param {NodeJS.ProcessEnv} env
 */
export async function startDriver(env) {
  const port = await freePort();
  const driver = spawnGroup('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const stdout = lineLog(/** @type {NodeJS.ReadableStream} */ (driver.stdout));
  const stderr = lineLog(/** @type {NodeJS.ReadableStream} */ (driver.stderr));
  const base = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 10000;
  for (;;) {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver exited: ${stderr.text()}`);
    try {
      const response = await fetch(`${base}/status`);
      if (response.ok) break;
    } catch {
      // not listening yet
    }
    if (Date.now() > deadline) {
      await stopGroup(driver);
      throw new Error('WebKitWebDriver did not start listening');
    }
    await sleep(50);
  }
  return { base, stdout, stderr, stop: () => stopGroup(driver) };
}
