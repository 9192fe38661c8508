// @ts-check
// Child processes the tests and benchmarks start, each in its own process group, so stopping one ends everything it
// spawned and nothing else; their output read line by line; and the clean-up list a test's afterEach empties.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { accessSync, constants, readFileSync } from 'node:fs';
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

// What a test started or opened, undone after it in reverse order (`afterEach(runCleanups)`).
/** @type {Array<() => Promise<void> | void>} */
export const cleanups = [];

export async function runCleanups() {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
}

/**
 * Awaits something started with a `stop`, and queues that stop for `runCleanups`.
 * @template {{ stop(): Promise<void> } | null} T
 * @param {Promise<T>} started
 * @returns {Promise<T>}
 */
export async function track(started) {
  const value = await started;
  if (value) cleanups.push(value.stop);
  return value;
}
