// Builds the test edition of the site for a bench that serves it itself: same origin as the service (empty
// service address), no human check, maintenance window long past.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';

import { repoRoot } from '../../tests/lib/paths.mjs';

/** @param {string} outDir @param {string} anonKey */
export function buildSite(outDir, anonKey) {
  execFileSync('npx', ['vite', 'build', '--logLevel', 'error'], {
    cwd: join(repoRoot, 'web'),
    stdio: ['ignore', 'ignore', 'inherit'],
    env: {
      ...process.env,
      NODE_ENV: 'production',
      CREMA_EDITION: 'test',
      CREMA_SITE_DIR: outDir,
      VITE_CREMA_URL: '',
      VITE_WEB_URL: '',
      VITE_CREMA_ANON_KEY: anonKey,
      VITE_TURNSTILE_SITE_KEY: '',
      VITE_MAINTENANCE_START: '2001-01-01T00:00:00+09:00',
      VITE_MAINTENANCE_END: '2001-01-01T23:59:00+09:00',
    },
  });
}
