// The run's throwaway PostgreSQL cluster, through db/cluster.sh, and superuser queries against it.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort } from './ports';

export const repoRoot = resolve(fileURLToPath(new URL('.', import.meta.url)), '../../..');
const psqlBin = '/usr/lib/postgresql/15/bin/psql';

export interface Database {
  dir: string;
  port: number;
  name: string;
}

export async function startCluster(name: string): Promise<{ db: Database; stop: () => void }> {
  const dir = mkdtempSync(join(tmpdir(), 'crema-browser-pg-'));
  const port = await freePort();
  const script = join(repoRoot, 'db/cluster.sh');
  const run = (...args: string[]) => execFileSync('bash', [script, ...args], { stdio: ['ignore', 'ignore', 'inherit'] });
  const stop = () => {
    try {
      run('stop', dir);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  };
  try {
    run('start', dir, String(port), '--fast');
    run('migrate', dir, String(port), name);
    return { db: { dir, port, name }, stop };
  } catch (error) {
    stop();
    throw error;
  }
}

// Unaligned, tuples-only output of one query run as the superuser. Values go in as psql variables and are
// written :'name' in the query, so psql quotes them.
export function sql(db: Database, query: string, values: Record<string, string> = {}): string {
  const variables = Object.entries(values).flatMap(([name, value]) => ['-v', `${name}=${value}`]);
  return execFileSync(psqlBin, ['-X', '-q', '-tA', '-v', 'ON_ERROR_STOP=1', ...variables, '-h', db.dir, '-p', String(db.port),
    '-U', 'postgres', '-d', db.name], { input: query, encoding: 'utf8' }).trim();
}
