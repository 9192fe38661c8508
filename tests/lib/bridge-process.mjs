// @ts-check
// crema-bridge as a child process on a free loopback port, in its own process group.
import { binPath } from './paths.mjs';
import { lineLog, mustBeExecutable, spawnGroup, stopGroup } from './processes.mjs';

/** @typedef {{ child: import('node:child_process').ChildProcess, port: number, stop(): Promise<void> }} Running */

/** @param {string[]} [args] @returns {Promise<Running>} */
export async function startBridge(args = ['--port', '0']) {
  const binary = binPath('crema-bridge');
  mustBeExecutable(binary);
  const child = spawnGroup(binary, [...args, '--status-port', '-1'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const out = lineLog(/** @type {NodeJS.ReadableStream} */ (child.stdout));
  const line = await out.waitFor(/^\[CremaBridge\] listening ws:\/\//, { timeoutMs: 10_000 });
  const port = Number(/** @type {RegExpExecArray} */ (/ws:\/\/127\.0\.0\.1:(\d+)/.exec(line))[1]);
  return { child, port, stop: () => stopGroup(child) };
}
