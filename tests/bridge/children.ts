// crema-bridge and roaster-sim as child processes on loopback, each in its own process group.
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { ChildProcess } from 'node:child_process';

import { lineLog, mustBeExecutable, spawnGroup, stopGroup } from '../desktop/lib/processes.mjs';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));
const BUILD = resolve(process.env.CREMA_BUILD_DIR ?? join(ROOT, 'build'));

export function bridgeBinary(): string {
  return join(BUILD, 'bin', 'crema-bridge');
}

export function simBinary(): string {
  const fromEnv = process.env.CREMA_ROASTER_SIM;
  return fromEnv && existsSync(fromEnv) ? fromEnv : join(BUILD, 'bin', 'roaster-sim');
}

export interface Running {
  child: ChildProcess;
  port: number;
  stop(): Promise<void>;
}

export interface RunningSim extends Running {
  command(line: string): Promise<string[]>;
}

export async function startBridge(args: string[] = ['--port', '0']): Promise<Running> {
  mustBeExecutable(bridgeBinary());
  const child = spawnGroup(bridgeBinary(), [...args, '--status-port', '-1'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const out = lineLog(child.stdout!);
  const line = await out.waitFor(/^\[CremaBridge\] listening ws:\/\//, { timeoutMs: 10_000 });
  const port = Number(/ws:\/\/127\.0\.0\.1:(\d+)/.exec(line)![1]);
  return { child, port, stop: () => stopGroup(child) };
}

// roaster-sim with a TCP transport ("tcp" or "s7"); null when this build of it has none.
export async function startSim(args: string[]): Promise<RunningSim | null> {
  const binary = simBinary();
  if (!existsSync(binary)) return null;
  const child = spawnGroup(binary, args, { stdio: ['pipe', 'pipe', 'ignore'] });
  const out = lineLog(child.stdout!);
  const first = await out.waitFor(/^(LISTEN |Usage|usage|ERR)/i, { timeoutMs: 5000 }).catch(() => '');
  const match = /^LISTEN \S+:(\d+)$/.exec(first);
  if (!match) {
    await stopGroup(child);
    return null;
  }
  let from = out.lines.length;
  return {
    child,
    port: Number(match[1]),
    stop: () => stopGroup(child),
    async command(line: string) {
      const start = from;
      child.stdin!.write(`${line}\n`);
      await out.waitFor(/^(OK|ERR)/, { from: start });
      const end = out.lines.findIndex((l, i) => i >= start && /^(OK|ERR)/.test(l));
      from = end + 1;
      if (out.lines[end].startsWith('ERR')) throw new Error(`roaster-sim: ${line}: ${out.lines[end]}`);
      return out.lines.slice(start, end);
    },
  };
}

// What a test started or opened, undone after it in reverse order (`afterEach(runCleanups)`).
export const cleanups: Array<() => Promise<void> | void> = [];

export async function runCleanups(): Promise<void> {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
}

export async function track<T extends Running | null>(running: Promise<T>): Promise<T> {
  const value = await running;
  if (value) cleanups.push(value.stop);
  return value;
}
