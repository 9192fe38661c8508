// PostgreSQL stopped and started under crema-cloud: a steady read load sees no 5xx once the database is back,
// and a crema-cloud started while the database is down serves as soon as it comes up. Its own cluster, since
// stopping the shared one would break the other files.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { type ClusterInfo, psql, repoRoot, startCluster } from '../protocol/cluster';
import { binaryPath, signToken } from '../protocol/gateway';
import { until } from '../realtime/realtime';

const database = 'restart_test';
let cluster: { info: ClusterInfo; stop: () => void };
let folder: string;
const children: ChildProcess[] = [];
const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

function clusterScript(...args: string[]): void {
  execFileSync('bash', [join(repoRoot, 'db/cluster.sh'), ...args], { stdio: ['ignore', 'ignore', 'inherit'] });
}
const stopDatabase = () => clusterScript('stop', cluster.info.dir);
const startDatabase = () => clusterScript('start', cluster.info.dir, String(cluster.info.port), '--fast');

// crema-cloud as ./crema serve starts it, on a free port; answers its address once it listens.
async function startCloud(): Promise<{ url: string; log: () => string }> {
  const child = spawn(binaryPath(), ['--db',
    `host=127.0.0.1 port=${cluster.info.port} dbname=${database} user=authenticator`,
    '--jwt-secret-file', join(folder, 'jwt-secret'), '--port', '0', '--pool-size', '4'], { stdio: ['ignore', 'ignore', 'pipe'] });
  children.push(child);
  let stderr = '';
  child.stderr!.setEncoding('utf8');
  child.stderr!.on('data', (chunk: string) => {
    stderr += chunk;
  });
  const url = await until(() => {
    if (child.exitCode !== null) throw new Error(`crema-cloud exited with ${child.exitCode}:\n${stderr}`);
    return /listening on (http:\/\/\S+)/.exec(stderr)?.[1];
  }, 'crema-cloud to listen', 30_000);
  return { url, log: () => stderr };
}

let anonKey: string;
async function read(url: string): Promise<number> {
  try {
    const answer = await fetch(`${url}/rest/v1/flavor_tags?select=id&limit=1`, { headers: { apikey: anonKey } });
    await answer.text();
    return answer.status;
  } catch {
    return 0;
  }
}

describe('PostgreSQL restarts', () => {
  beforeAll(async () => {
    cluster = await startCluster();
    psql(cluster.info, 'postgres', `create database ${database} template ${cluster.info.template};`);
    folder = mkdtempSync(join(tmpdir(), 'crema-restart-'));
    const secret = 'r'.repeat(48);
    writeFileSync(join(folder, 'jwt-secret'), `${secret}\n`, { mode: 0o600 });
    const now = Math.floor(Date.now() / 1000);
    anonKey = signToken({ role: 'anon', iss: 'crema-cloud', iat: now, exp: now + 3600 }, secret);
  });

  afterAll(() => {
    children.forEach((child) => child.kill('SIGKILL'));
    cluster?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  it('answers no 5xx once the database is back under a steady read load', async () => {
    const cloud = await startCloud();
    expect(await read(cloud.url)).toBe(200);
    const statuses: { at: number; status: number }[] = [];
    let reading = true;
    const load = (async () => {
      while (reading) {
        const at = Date.now();
        statuses.push({ at, status: await read(cloud.url) });
        await sleep(20);
      }
    })();
    await sleep(300);
    stopDatabase();
    await sleep(1000);
    startDatabase();
    const back = Date.now();
    await sleep(1500);
    reading = false;
    await load;
    const after = statuses.filter((s) => s.at > back);
    expect(after.length).toBeGreaterThan(10);
    expect(after.filter((s) => s.status !== 200)).toEqual([]);
  });

  it('serves once a database that was down at its start comes up', async () => {
    stopDatabase();
    const started = startCloud();
    await sleep(1500);
    startDatabase();
    const cloud = await started;
    expect(cloud.log()).toContain('waiting for the database');
    expect(await read(cloud.url)).toBe(200);
  });
});
