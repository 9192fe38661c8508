// The record export test entry (web/app/dev-export/harness.tsx) built into one script and one stylesheet, and
// injected into a page of the served site so the real export code runs on the site's own origin.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const webDir = fileURLToPath(new URL('../../../web', import.meta.url));

export interface ExportHarness {
  script: string;
  style: string;
}

export function buildExportHarness(): ExportHarness {
  const outDir = mkdtempSync(join(tmpdir(), 'crema-export-harness-'));
  try {
    execFileSync('npx', ['vite', 'build', '--config', 'app/dev-export/vite.config.ts', '--logLevel', 'warn'], {
      cwd: webDir,
      stdio: ['ignore', 'ignore', 'inherit'],
      env: { ...process.env, NODE_ENV: 'production', EXPORT_HARNESS_DIR: outDir },
    });
    const files = readdirSync(outDir);
    const read = (suffix: string) => files.filter((name) => name.endsWith(suffix)).map((name) => readFileSync(join(outDir, name), 'utf8')).join('\n');
    return { script: read('.js'), style: read('.css') };
  } finally {
    rmSync(outDir, { recursive: true, force: true });
  }
}

// Page script that mounts the harness list with `count` records; the test passes the built files as arguments.
export const MOUNT_SCRIPT = `
  const [script, style, count] = args;
  const css = document.createElement('style');
  css.textContent = style;
  document.head.appendChild(css);
  const js = document.createElement('script');
  js.textContent = script;
  document.head.appendChild(js);
  window.cremaExportHarness.mount(count);
`;
