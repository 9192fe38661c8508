// crema-cloud on loopback over a throwaway cluster: REST, accounts, storage, the web API and, given a site folder,
// the web edition on the same origin. Used by the browser suite and by the desktop sign-in test.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startCloud } from '../../lib/cloud.mjs';
import type { Database } from '../../lib/cluster.mjs';

export interface ServiceOptions {
  db: Database;
  secretFile: string;
  // A loopback address; 127.0.0.1 by default.
  listen?: string;
  // 0 (the default) lets the service pick a free port and say which in its start-up line.
  port?: number;
  site?: string;
  corsOrigins?: string[];
}

export interface Service {
  url: string;
  log(): string;
  stop(): Promise<void>;
}

// Every test signs up and in from 127.0.0.1, far more often than one real visitor would.
const GENEROUS_LIMITS = ['--limit-signins', '--limit-signups', '--limit-mails', '--limit-api'].flatMap((flag) => [flag, '100000']);

function serviceArguments(options: ServiceOptions, storageRoot: string): string[] {
  return [
    '--db', `host=${options.db.dir} port=${options.db.port} dbname=${options.db.name} user=authenticator`,
    '--jwt-secret-file', options.secretFile,
    '--listen', options.listen ?? '127.0.0.1',
    '--port', String(options.port ?? 0),
    '--storage-root', storageRoot,
    ...(options.site ? ['--site', options.site] : []),
    ...(options.corsOrigins ?? []).flatMap((origin) => ['--cors-origin', origin]),
    ...GENEROUS_LIMITS,
  ];
}

export async function startService(options: ServiceOptions): Promise<Service> {
  const storage = mkdtempSync(join(tmpdir(), 'crema-cloud-storage-'));
  try {
    // The request log goes to stderr too; only its tail is kept for failure messages.
    const cloud = await startCloud(serviceArguments(options, storage), { keepChars: 20_000, timeoutMs: 20_000 });
    return {
      url: cloud.url,
      log: cloud.log,
      stop: async () => {
        await cloud.stop(5_000);
        rmSync(storage, { recursive: true, force: true });
      },
    };
  } catch (error) {
    rmSync(storage, { recursive: true, force: true });
    throw error;
  }
}
