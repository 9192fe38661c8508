// The run's cluster, service and site: a throwaway --fast cluster (db/cluster.sh) migrated, the site built from
// web/ with this run's anon key, and crema-cloud serving both the site and its routes on one loopback origin.
// Needs $CREMA_BUILD_DIR/bin/crema-cloud (see lib/service.ts) and Debian's /usr/bin/chromium.
// Run from /work/main/tests: npx vitest run --config browser/vitest.config.ts
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { TestProject } from 'vitest/node';
import { type Database, startCluster } from '../lib/cluster.mjs';
import { anonKey, newSecret } from './lib/keys';
import { startService } from './lib/service';
import { buildSite } from '../lib/site.mjs';

declare module 'vitest' {
  export interface ProvidedContext {
    baseUrl: string;
    anonKey: string;
    db: Database;
    // This run's throwaway signing secret: the tests read the sealed mail with it, as the mail relay does.
    secret: string;
  }
}

export default async function setup(project: TestProject) {
  const work = mkdtempSync(join(tmpdir(), 'crema-browser-'));
  const cleanups: (() => unknown)[] = [() => rmSync(work, { recursive: true, force: true })];
  const teardown = async () => {
    for (const cleanup of cleanups.reverse()) await cleanup();
  };
  try {
    const cluster = await startCluster({ name: 'crema_browser' });
    cleanups.push(cluster.stop);
    const secret = newSecret();
    const secretFile = join(work, 'jwt-secret');
    writeFileSync(secretFile, `${secret}\n`, { mode: 0o600 });
    const key = anonKey(secret);
    const site = join(work, 'site');
    buildSite(site, { anonKey: key });
    const service = await startService({ db: cluster.db, secretFile, site });
    cleanups.push(service.stop);
    project.provide('baseUrl', service.url);
    project.provide('anonKey', key);
    project.provide('db', cluster.db);
    project.provide('secret', secret);
  } catch (error) {
    await teardown();
    throw error;
  }
  return teardown;
}
