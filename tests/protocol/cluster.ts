// The throwaway PostgreSQL cluster of a protocol run: started through db/cluster.sh, migrated, with this folder's
// fixture loaded into a template every test file copies.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = resolve(fileURLToPath(new URL('.', import.meta.url)), '../..');
const clusterScript = join(repoRoot, 'db/cluster.sh');
const psqlBin = '/usr/lib/postgresql/15/bin/psql';

export interface ClusterInfo {
  dir: string;
  port: number;
  template: string;
}

export function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => done(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

// psql as the superuser over the cluster's socket; returns unaligned, tuples-only output.
export function psql(cluster: { dir: string; port: number }, database: string, sql: string): string {
  return execFileSync(psqlBin, ['-X', '-q', '-tA', '-v', 'ON_ERROR_STOP=1', '-h', cluster.dir, '-p', String(cluster.port),
    '-U', 'postgres', '-d', database], { input: sql, encoding: 'utf8' }).trim();
}

export async function startCluster(): Promise<{ info: ClusterInfo; stop: () => void }> {
  const dir = mkdtempSync(join(tmpdir(), 'crema-proto-'));
  const port = await freePort();
  const run = (...args: string[]) => execFileSync('bash', [clusterScript, ...args], { stdio: ['ignore', 'ignore', 'inherit'] });
  const stop = () => {
    try {
      run('stop', dir);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  };
  try {
    run('start', dir, String(port), '--fast');
    const template = 'proto_template';
    run('migrate', dir, String(port), template);
    execFileSync(psqlBin, ['-X', '-q', '-v', 'ON_ERROR_STOP=1', '-h', dir, '-p', String(port), '-U', 'postgres', '-d',
      template, '-f', join(repoRoot, 'tests/protocol/fixture.sql')], { stdio: ['ignore', 'ignore', 'inherit'] });
    psql({ dir, port }, 'postgres', `alter database ${template} is_template true allow_connections false;`);
    return { info: { dir, port, template }, stop };
  } catch (error) {
    stop();
    throw error;
  }
}
