// @ts-check
// Builds the web site for a run with the run's anon key baked in, as ./crema does for a release. The test edition
// (with the developer pages under /dev/*) unless the caller asks for the product.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';

import { repoRoot } from './paths.mjs';

/** @param {string} outDir @param {{ anonKey: string, edition?: 'test' | 'product' }} settings */
export function buildSite(outDir, settings) {
  execFileSync('npx', ['vite', 'build', '--logLevel', 'warn'], {
    cwd: join(repoRoot, 'web'),
    stdio: ['ignore', 'ignore', 'inherit'],
    env: {
      ...process.env,
      // A test runner's NODE_ENV=test would otherwise give the site React's development build.
      NODE_ENV: 'production',
      CREMA_SITE_DIR: outDir,
      CREMA_EDITION: settings.edition ?? 'test',
      // Empty: the page talks to its own origin and links back to it, as the web edition served by the
      // service does; the site can so be built before the service has picked its port.
      VITE_CREMA_URL: '',
      VITE_WEB_URL: '',
      VITE_CREMA_ANON_KEY: settings.anonKey,
      VITE_TURNSTILE_SITE_KEY: '',
      // A window long past, so nothing depends on today's date.
      VITE_MAINTENANCE_START: '2001-01-01T00:00:00+09:00',
      VITE_MAINTENANCE_END: '2001-01-01T23:59:00+09:00',
    },
  });
}
