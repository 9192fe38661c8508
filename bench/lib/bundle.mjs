// @ts-check
// Page code run under Node: a TypeScript entry bundled with the page's own bundler (rolldown from web/node_modules)
// into a throwaway file and imported from there.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const webDir = fileURLToPath(new URL('../../web/', import.meta.url));

/**
 * @param {string} input the entry's path
 * @param {Record<string, unknown>} [options] further rolldown input options
 */
export async function importBundled(input, options = {}) {
  const { build } = await import(pathToFileURL(join(webDir, 'node_modules/rolldown/dist/index.mjs')).href);
  const dir = mkdtempSync(join(tmpdir(), 'crema-bench-bundle-'));
  const file = join(dir, 'bundle.mjs');
  try {
    await build({ input, platform: 'node', logLevel: 'silent', ...options, output: { file, format: 'esm' } });
    return await import(pathToFileURL(file).href);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
