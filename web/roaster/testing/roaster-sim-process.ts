// roaster-sim as a child process for Node tests: starts it, waits for its "PTY <path>" line, sends operator
// commands and collects their answers, and ends it.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const repository = fileURLToPath(new URL('../../..', import.meta.url));

// CREMA_ROASTER_SIM names the executable; else the one the default build puts in build/bin.
export function roasterSimPath(): string | null {
  const candidates = [process.env.CREMA_ROASTER_SIM, `${repository}build/bin/roaster-sim`];
  return candidates.find((p): p is string => !!p && existsSync(p)) ?? null;
}

export const CATALOG_PATH = `${repository}web/roaster/catalog-data.json`;

export class RoasterSim {
  pty = '';
  private lines: string[] = [];
  private waiters: (() => void)[] = [];

  private constructor(private readonly child: ChildProcessWithoutNullStreams) {
    let buffer = '';
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (text: string) => {
      buffer += text;
      let newline: number;
      while ((newline = buffer.indexOf('\n')) >= 0) {
        this.lines.push(buffer.slice(0, newline));
        buffer = buffer.slice(newline + 1);
      }
      this.waiters.splice(0).forEach((wake) => wake());
    });
    child.stderr.resume();
  }

  static async start(executable: string, args: string[]): Promise<RoasterSim> {
    const sim = new RoasterSim(spawn(executable, ['rtu', ...args]));
    const first = await sim.nextLine();
    if (!first.startsWith('PTY ')) throw new Error(`roaster-sim printed no PTY line: ${first}`);
    sim.pty = first.slice(4);
    return sim;
  }

  private async nextLine(timeoutMs = 5000): Promise<string> {
    const deadline = Date.now() + timeoutMs;
    while (this.lines.length === 0) {
      if (Date.now() > deadline || this.child.exitCode !== null) throw new Error('roaster-sim went quiet');
      await new Promise<void>((resolve) => {
        this.waiters.push(resolve);
        setTimeout(resolve, 100);
      });
    }
    return this.lines.shift()!;
  }

  // Sends one command; resolves with its answer lines, the last being OK (rejects on ERR).
  async command(line: string): Promise<string[]> {
    this.child.stdin.write(`${line}\n`);
    const answer: string[] = [];
    for (;;) {
      const next = await this.nextLine();
      answer.push(next);
      if (next === 'OK') return answer;
      if (next.startsWith('ERR')) throw new Error(`roaster-sim refused "${line}": ${next}`);
    }
  }

  async stop(): Promise<void> {
    if (this.child.exitCode !== null) return;
    const ended = new Promise((resolve) => this.child.once('exit', resolve));
    this.child.stdin.end();
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 3000);
    await ended;
    clearTimeout(timer);
  }
}
