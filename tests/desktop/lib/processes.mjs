// @ts-check
// Child processes the desktop tests and benchmarks start — Xvfb, WebKitWebDriver, roaster-sim — each in its own
// process group, so stopping one ends everything it spawned and nothing else.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { accessSync, constants, readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { createInterface } from 'node:readline';

/** @typedef {import('node:child_process').ChildProcess} ChildProcess */

/** @type {Set<ChildProcess>} */
const groups = new Set();

// A run that ends without its clean-up (an uncaught error, a crashed test worker) still leaves nothing behind.
process.once('exit', () => {
  for (const child of groups) {
    try {
      process.kill(-(/** @type {number} */ (child.pid)), 'SIGKILL');
    } catch {
      // already gone
    }
  }
});

/**
 * Spawns a child as the leader of its own process group, remembered until it exits.
 * @param {string} command @param {string[]} args @param {import('node:child_process').SpawnOptions} options
 */
export function spawnGroup(command, args, options) {
  const child = spawn(command, args, { ...options, detached: true });
  groups.add(child);
  child.on('exit', () => groups.delete(child));
  child.on('error', () => groups.delete(child));
  return child;
}

/** A port that was free on 127.0.0.1 a moment ago. */
export async function freePort() {
  const server = createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  server.close();
  await once(server, 'close');
  return port;
}

/** @param {string} path */
export function mustBeExecutable(path) {
  try {
    accessSync(path, constants.X_OK);
  } catch {
    throw new Error(`${path} is missing or not executable (is CREMA_BUILD_DIR the build folder?)`);
  }
}

/** @param {number} ms */
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A zombie still answers kill(pid, 0), so read the state.
export function processRunning(pid) {
  try {
    return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

// Polls `probe` until it answers something truthy, and answers that.
export async function eventually(probe, what, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

/**
 * Ends a child and its process group; resolves once the child has exited.
 * @param {ChildProcess} child
 * @param {number} [graceMs]
 */
export async function stopGroup(child, graceMs = 3000) {
  if (child.exitCode !== null || child.signalCode !== null || child.pid === undefined) return;
  const exited = once(child, 'exit');
  const signalGroup = (/** @type {NodeJS.Signals} */ signal) => {
    try {
      process.kill(-(/** @type {number} */ (child.pid)), signal);
    } catch {
      // the group is already gone
    }
  };
  signalGroup('SIGTERM');
  const timer = setTimeout(() => signalGroup('SIGKILL'), graceMs);
  await exited;
  clearTimeout(timer);
  signalGroup('SIGKILL');
}

/**
 * Collects a stream's lines and lets a caller wait for one matching a pattern.
 * @param {NodeJS.ReadableStream} stream
 */
export function lineLog(stream) {
  /** @type {string[]} */
  const lines = [];
  /** @type {Set<() => void>} */
  const listeners = new Set();
  createInterface({ input: stream }).on('line', (line) => {
    lines.push(line);
    for (const listener of [...listeners]) listener();
  });
  return {
    lines,
    text: () => lines.join('\n'),
    /**
     * The first line at index `from` or later that matches.
     * @param {RegExp | string} pattern
     * @param {{ timeoutMs?: number, from?: number }} [options]
     * @returns {Promise<string>}
     */
    waitFor(pattern, { timeoutMs = 15000, from = 0 } = {}) {
      const test = (/** @type {string} */ line) =>
        typeof pattern === 'string' ? line.includes(pattern) : pattern.test(line);
      const find = () => lines.slice(from).find(test);
      return new Promise((resolve, reject) => {
        const check = () => {
          const line = find();
          if (line === undefined) return;
          listeners.delete(check);
          clearTimeout(timer);
          resolve(line);
        };
        const timer = setTimeout(() => {
          listeners.delete(check);
          reject(new Error(`no line matching ${pattern} within ${timeoutMs} ms; got:\n${lines.join('\n')}`));
        }, timeoutMs);
        listeners.add(check);
        check();
      });
    },
  };
}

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

/**
 * roaster-sim serving Modbus RTU on a pty. `command` sends one stdin line and resolves with the lines the simulator
 * printed for it, up to its `OK` (rejects on `ERR`).
 * @param {string} binary
 * @param {string[]} [args]
 */
export async function startRoasterSim(binary, args = []) {
  mustBeExecutable(binary);
  const sim = spawnGroup(binary, ['rtu', ...args], { stdio: ['pipe', 'pipe', 'pipe'] });
  const stdout = lineLog(/** @type {NodeJS.ReadableStream} */ (sim.stdout));
  const stderr = lineLog(/** @type {NodeJS.ReadableStream} */ (sim.stderr));
  const stop = () => stopGroup(sim);
  let pty;
  try {
    pty = (await stdout.waitFor(/^PTY /, { timeoutMs: 10000 })).slice(4).trim();
  } catch (e) {
    await stop();
    throw new Error(`roaster-sim did not start: ${e}\n${stderr.text()}`);
  }
  let queue = Promise.resolve();
  /** @param {string} line @returns {Promise<string[]>} */
  const command = (line) => {
    const result = queue.then(async () => {
      const from = stdout.lines.length;
      /** @type {NodeJS.WritableStream} */ (sim.stdin).write(`${line}\n`);
      const end = await stdout.waitFor(/^(OK|ERR)\b/, { from });
      const reply = stdout.lines.slice(from, stdout.lines.indexOf(end, from));
      if (end.startsWith('ERR')) throw new Error(`roaster-sim: ${line} → ${end}`);
      return reply;
    });
    queue = result.then(() => undefined, () => undefined);
    return result;
  };
  return { pty, command, stdout, stderr, stop };
}
