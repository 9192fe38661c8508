import { copyFile, mkdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import react from '@vitejs/plugin-react';
import { defineConfig, transformWithOxc, type Plugin } from 'vite';
import { DEV_ROUTES, PAGE_ROUTES, ROOT_ROUTES } from './app/routes.ts';
import { LOCALES } from './frame/locale.ts';

// The test suites build the test edition (CREMA_EDITION=test), which adds the developer pages under /dev/*; every
// other build, `./crema run`'s and the package's, is the product.
const edition = process.env.CREMA_EDITION === 'test' ? 'test' : 'product';
const routes = edition === 'test' ? [...PAGE_ROUTES, ...DEV_ROUTES] : PAGE_ROUTES;

// Writes the built index.html into every route folder, so static hosting and the desktop asset table answer
// /ko/login directly.
function pagePerRoute(): Plugin {
  let outDir = 'dist';
  return {
    name: 'crema-page-per-route',
    apply: 'build',
    configResolved(config) {
      outDir = config.build.outDir;
    },
    async closeBundle() {
      const folders = [...LOCALES.flatMap((locale) => ['', ...routes].map((route) => join(locale, route))), ...ROOT_ROUTES];
      for (const folder of folders) {
        await mkdir(join(outDir, folder), { recursive: true });
        await copyFile(join(outDir, 'index.html'), join(outDir, folder, 'index.html'));
      }
    },
  };
}

// Puts the head guards (frame/head-guards.ts) inline in the head, so they run before any page script.
function inlineHeadGuards(): Plugin {
  const source = new URL('./frame/head-guards.ts', import.meta.url);
  return {
    name: 'crema-head-guards',
    async transformIndexHtml(html) {
      const { code } = await transformWithOxc(await readFile(source, 'utf8'), 'head-guards.ts', { lang: 'ts' });
      const script = `(function () {\n${code.replace(/^export /m, '')}\nrunHeadGuards(window);\n})();`;
      return html.replace('<!-- crema:head-guards -->', `<script>${script}</script>`);
    },
  };
}

export default defineConfig({
  plugins: [react(), inlineHeadGuards(), pagePerRoute()],
  define: { 'import.meta.env.VITE_CREMA_EDITION': JSON.stringify(edition) },
  build: {
    outDir: process.env.CREMA_SITE_DIR ?? '../build/site',
    emptyOutDir: true,
    // The entry carries React, the cloud client and both catalogues on purpose: every page needs them at once. The
    // Phidget library (about 940 kB) is its own chunk, loaded only when a Phidget machine connects.
    chunkSizeWarningLimit: 1000,
  },
});
