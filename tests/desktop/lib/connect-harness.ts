// The connect test entry (web/app/dev-connect/harness.ts) built into one script and injected into the window's
// page, so the page's connect step runs inside the real host without rebuilding the packed site.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const webDir = fileURLToPath(new URL('../../../web', import.meta.url));

export function buildConnectHarness(): string {
  const outDir = mkdtempSync(join(tmpdir(), 'crema-connect-harness-'));
  try {
    execFileSync('npx', ['vite', 'build', '--config', 'app/dev-connect/vite.config.ts', '--logLevel', 'warn'], {
      cwd: webDir,
      stdio: ['ignore', 'ignore', 'inherit'],
      env: { ...process.env, NODE_ENV: 'production', CONNECT_HARNESS_DIR: outDir },
    });
    return readFileSync(join(outDir, 'harness.js'), 'utf8');
  } finally {
    rmSync(outDir, { recursive: true, force: true });
  }
}

// Page script that runs the built harness; it leaves `window.__cremaConnect` behind.
export const INJECT_SCRIPT = `
  const js = document.createElement('script');
  js.textContent = args[0];
  document.head.appendChild(js);
  return typeof window.__cremaConnect === 'object';
`;
