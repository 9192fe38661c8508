// PostgreSQL stopped and started under crema-cloud: a steady read load sees no 5xx once the database is back,
// and a crema-cloud started while the database is down serves as soon as it comes up. Its own cluster, since
// stopping the shared one would break the other files.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { type Cloud, startCloud } from '../lib/cloud.mjs';
import { clusterScript, type Database, startCluster } from '../lib/cluster.mjs';
import { sleep } from '../lib/processes.mjs';
import { signToken } from '../protocol/gateway';
import { FIXTURE } from '../protocol/global-setup';

const database = 'restart_test';
let cluster: { db: Database; stop: () => void };
let folder: string;
const clouds: Cloud[] = [];

const stopDatabase = () => clusterScript('stop', cluster.db.dir);
const startDatabase = () => clusterScript('start', cluster.db.dir, String(cluster.db.port), '--fast');

// crema-cloud as ./crema serve starts it, on a free port; answers once it listens.
async function startService(): Promise<Cloud> {
  const cloud = await startCloud(['--db', `host=127.0.0.1 port=${cluster.db.port} dbname=${database} user=authenticator`,
    '--jwt-secret-file', join(folder, 'jwt-secret'), '--port', '0', '--pool-size', '4']);
  clouds.push(cloud);
  return cloud;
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
    cluster = await startCluster({ name: database, fixture: FIXTURE });
    folder = mkdtempSync(join(tmpdir(), 'crema-restart-'));
    const secret = 'r'.repeat(48);
    writeFileSync(join(folder, 'jwt-secret'), `${secret}\n`, { mode: 0o600 });
    const now = Math.floor(Date.now() / 1000);
    anonKey = signToken({ role: 'anon', iss: 'crema-cloud', iat: now, exp: now + 3600 }, secret);
  });

  afterAll(() => {
    clouds.forEach((cloud) => cloud.child.kill('SIGKILL'));
    cluster?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  it('answers no 5xx once the database is back under a steady read load', async () => {
    const cloud = await startService();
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
    const started = startService();
    await sleep(1500);
    startDatabase();
    const cloud = await started;
    expect(cloud.log()).toContain('waiting for the database');
    expect(await read(cloud.url)).toBe(200);
  });
});
