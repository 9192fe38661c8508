// What every hostile case checks afterwards: the process is alive, still serves a normal request, and its
// resident memory has come back near where it started.
import { readdirSync, readFileSync } from 'node:fs';

// The process whose command line contains `marker` (a database name or port that only it was given).
export function pidOf(marker: string): number {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const argv = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      if (argv.some((arg) => arg.includes(marker)) && !argv[0].includes('node')) return Number(entry);
    } catch {
      // gone meanwhile
    }
  }
  throw new Error(`no process started with ${marker}`);
}

export function alive(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

export function rssMiB(pid: number): number {
  const line = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
  if (!line) throw new Error(`no VmRSS for ${pid}`);
  return Number(line[1]) / 1024;
}

// Memory is handed back some time after the connections that held it are gone.
export async function settlesWithin(pid: number, baseline: number, slackMiB: number, ms = 15_000): Promise<number> {
  const deadline = Date.now() + ms;
  let now = rssMiB(pid);
  while (now > baseline + slackMiB && Date.now() < deadline) {
    await new Promise((done) => setTimeout(done, 250));
    now = rssMiB(pid);
  }
  return now;
}
