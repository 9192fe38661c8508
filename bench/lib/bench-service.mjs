// @ts-check
// The service a page bench talks to: a throwaway cluster, a fresh JWT secret and anon key, and crema-cloud on a
// free loopback port (serving the site built for the run, unless `site` is false), with the request limits raised
// so a bench's own load is never refused. Each started part is pushed onto `cleanups`, to be run in reverse.
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { startCloud } from '../../tests/lib/cloud.mjs';
import { startCluster } from '../../tests/lib/cluster.mjs';
import { repoRoot } from '../../tests/lib/paths.mjs';
import { buildSite } from '../../tests/lib/site.mjs';

/**
 * @param {string} work a folder the bench removes at its end
 * @param {string} name the cluster's name
 * @param {(() => Promise<unknown> | unknown)[]} cleanups
 * @param {{ site?: boolean }} [options]
 */
export async function startBenchService(work, name, cleanups, { site = true } = {}) {
  const cluster = await startCluster({ name });
  cleanups.push(cluster.stop);
  const secretFile = join(work, 'secret');
  writeFileSync(secretFile, `${randomBytes(48).toString('base64url')}\n`, { mode: 0o600 });
  const anonKey = execFileSync('node', [join(repoRoot, 'tools/api-key.mjs'), 'anon', secretFile]).toString().trim();
  const siteArgs = [];
  if (site) {
    buildSite(join(work, 'site'), { anonKey });
    mkdirSync(join(work, 'storage'));
    siteArgs.push('--storage-root', join(work, 'storage'), '--site', join(work, 'site'));
  }
  const cloud = await startCloud([
    '--db', `host=${cluster.db.dir} port=${cluster.db.port} dbname=${cluster.db.name} user=authenticator`,
    '--jwt-secret-file', secretFile, '--listen', '127.0.0.1', '--port', '0', ...siteArgs,
    '--limit-signins', '100000', '--limit-api', '100000',
  ], { keepChars: 8000 });
  cleanups.push(() => cloud.stop(5000));
  return { cluster, cloud, anonKey };
}
