// A throwaway --fast PostgreSQL cluster with the migrations applied, a fresh signing secret, a storage folder with
// a few files (and links that lead out of it), and crema-cloud with its shipped limits on a free loopback port,
// 127.0.0.9 standing for a reverse proxy in front of it. Everything is stopped and removed at the end.
import { randomBytes } from 'node:crypto';
import { chmodSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { TestProject } from 'vitest/node';

import { startCluster } from '../lib/cluster.mjs';
import { anonKey, PROXY_ADDRESS, startServer, type AccountsEnv } from './lib/env.ts';

declare module 'vitest' {
  export interface ProvidedContext {
    accounts: AccountsEnv;
  }
}

export default async function setup(project: TestProject) {
  const work = mkdtempSync(join(tmpdir(), 'crema-accounts-'));
  chmodSync(work, 0o755);
  const pgDir = join(work, 'pg');
  let stopServer: (() => Promise<void>) | undefined;
  let stopCluster: (() => void) | undefined;
  const teardown = async () => {
    await stopServer?.();
    stopCluster?.();
    rmSync(work, { recursive: true, force: true });
  };
  try {
    const cluster = await startCluster({ name: 'crema', dir: pgDir,
      fixture: fileURLToPath(new URL('./support.sql', import.meta.url)) });
    stopCluster = cluster.stop;
    const pgPort = cluster.db.port;

    const secret = randomBytes(48).toString('base64url');
    const secretFile = join(work, 'jwt-secret');
    writeFileSync(secretFile, secret, { mode: 0o600 });

    const storageRoot = join(work, 'storage');
    mkdirSync(join(storageRoot, 'downloads', 'mac'), { recursive: true });
    writeFileSync(join(storageRoot, 'downloads', 'latest.json'), '{"version":"3.8.0"}');
    writeFileSync(join(storageRoot, 'downloads', 'mac', 'Crema Log.dmg'), 'DMG');
    writeFileSync(join(storageRoot, 'downloads', 'CremaLog-3.8.0.zip'), randomBytes(3 * 1024 * 1024 + 17));
    writeFileSync(join(storageRoot, 'private.txt'), 'OUTSIDE-THE-BUCKET');
    symlinkSync(join(storageRoot, 'private.txt'), join(storageRoot, 'downloads', 'link.txt'));

    const env: AccountsEnv = {
      url: '',
      anonKey: anonKey(secret),
      secret,
      secretFile,
      pgDir,
      pgPort,
      db: 'crema',
      storageRoot,
      webUrl: 'http://127.0.0.1:5173',
      log: join(work, 'server.log'),
      work,
    };
    // A short refresh grace lets the reuse tests wait it out.
    const server = await startServer(env, env.log, ['--test-mode', '--refresh-grace-s', '2',
      '--trusted-proxy', PROXY_ADDRESS]);
    stopServer = server.stop;
    env.url = server.url;
    project.provide('accounts', env);
  } catch (error) {
    await teardown();
    throw error;
  }
  return teardown;
}
