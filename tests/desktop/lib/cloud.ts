// The cloud the window's packed site talks to. The site was built with one address and an anon key signed with one
// secret, so the service must run on exactly that address with that secret: CREMA_SITE_CLOUD_URL and
// CREMA_JWT_SECRET_FILE (./crema test sets both), else the address and secret ./crema builds with. It runs over a
// throwaway cluster and takes the crema://app origin.
import { existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { resolve } from 'node:path';
import { type Database, startCluster } from '../../lib/cluster.mjs';
import { repoRoot } from '../../lib/paths.mjs';
import { anonKey } from '../../browser/lib/keys';
import { startService } from '../../browser/lib/service';

const LOOPBACK: Record<string, string> = { '127.0.0.1': '127.0.0.1', localhost: '127.0.0.1', '[::1]': '::1' };

export interface SiteCloud {
  // Where tests reach it from here (the packed site may name the same service by another loopback name).
  url: string;
  anonKey: string;
  db: Database;
  stop(): Promise<void>;
}

function siteSettings() {
  const url = new URL(process.env.CREMA_SITE_CLOUD_URL || 'http://127.0.0.1:54321');
  const listen = LOOPBACK[url.hostname];
  if (url.protocol !== 'http:' || !listen || !url.port) {
    throw new Error(`CREMA_SITE_CLOUD_URL=${url.href}: the tests serve only http on a loopback address with a port`);
  }
  const secretFile = resolve(repoRoot, process.env.CREMA_JWT_SECRET_FILE || '.local/jwt-secret');
  if (!existsSync(secretFile)) {
    throw new Error(`${secretFile} is missing: the packed site's anon key is signed with it (./crema makes it)`);
  }
  return { origin: url.origin, listen, port: Number(url.port), secretFile };
}

function mustBeFree(listen: string, port: number, origin: string): Promise<void> {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once('error', (error: NodeJS.ErrnoException) =>
      fail(
        error.code === 'EADDRINUSE'
          ? new Error(`${origin} is taken by another program; the packed site talks only to that address, so the ` +
              'desktop sign-in tests need it free (is ./crema run or ./crema serve running?)')
          : error,
      ),
    );
    probe.listen(port, listen, () => probe.close(() => done()));
  });
}

export async function startSiteCloud(): Promise<SiteCloud> {
  const settings = siteSettings();
  await mustBeFree(settings.listen, settings.port, settings.origin);
  const cluster = await startCluster({ name: 'crema_desktop' });
  try {
    const service = await startService({
      db: cluster.db,
      secretFile: settings.secretFile,
      listen: settings.listen,
      port: settings.port,
      corsOrigins: ['crema://app'],
    });
    return {
      url: service.url,
      anonKey: anonKey(readFileSync(settings.secretFile, 'utf8').trimEnd()),
      db: cluster.db,
      async stop() {
        await service.stop();
        cluster.stop();
      },
    };
  } catch (error) {
    cluster.stop();
    throw error;
  }
}
