// @ts-check
// crema-cloud as a child process on loopback: started with the given flags, its output kept (in memory, or appended
// to a file), its address read from its "listening on" line; stopped with SIGTERM, then SIGKILL after a grace.
import { closeSync, openSync, readFileSync, statSync } from 'node:fs';

import { binPath } from './paths.mjs';
import { mustBeExecutable, sleep, spawnGroup, stopGroup } from './processes.mjs';

/**
 * @typedef {object} Cloud
 * @property {import('node:child_process').ChildProcess} child
 * @property {string} url
 * @property {() => string} log what it has written since it started
 * @property {(graceMs?: number) => Promise<number | null>} stop resolves its exit code (null when a signal ended it)
 */

/**
 * @param {string[]} args
 * @param {{ logFile?: string, keepChars?: number, timeoutMs?: number }} [options] with `logFile`, stdout and stderr
 *   are appended there; else stderr is kept in memory, only its last `keepChars` characters when given.
 * @returns {Promise<Cloud>}
 */
export async function startCloud(args, { logFile, keepChars = Infinity, timeoutMs = 30_000 } = {}) {
  const binary = binPath('crema-cloud');
  mustBeExecutable(binary);
  let child;
  /** @type {() => string} */
  let log;
  if (logFile) {
    const fd = openSync(logFile, 'a');
    const from = statSync(logFile).size;
    child = spawnGroup(binary, args, { stdio: ['ignore', fd, fd] });
    closeSync(fd);
    log = () => readFileSync(logFile).subarray(from).toString('utf8');
  } else {
    child = spawnGroup(binary, args, { stdio: ['ignore', 'ignore', 'pipe'] });
    let text = '';
    const stderr = /** @type {NodeJS.ReadableStream} */ (child.stderr);
    stderr.setEncoding('utf8');
    stderr.on('data', (/** @type {string} */ chunk) => {
      text = keepChars === Infinity ? text + chunk : (text + chunk).slice(-keepChars);
    });
    log = () => text;
  }
  const stop = async (graceMs = 10_000) => {
    await stopGroup(child, graceMs);
    return child.exitCode;
  };
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const match = /listening on (http:\/\/\S+)/.exec(log());
    if (match) return { child, url: match[1], log, stop };
    if (child.exitCode !== null || child.signalCode !== null || Date.now() > deadline) {
      await stopGroup(child, 0);
      throw new Error(`crema-cloud did not start (exit ${child.exitCode ?? child.signalCode}):\n${log().slice(-4000)}`);
    }
    await sleep(50);
  }
}
