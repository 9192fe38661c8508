import { copyFile, mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import react from '@vitejs/plugin-react';
import { defineConfig, type Plugin } from 'vite';
import { PAGE_ROUTES } from './app/routes';
import { LOCALES } from './frame/locale';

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
      for (const locale of LOCALES) {
        for (const route of ['', ...PAGE_ROUTES]) {
          const folder = join(outDir, locale, route);
          await mkdir(folder, { recursive: true });
          await copyFile(join(outDir, 'index.html'), join(folder, 'index.html'));
        }
      }
    },
  };
}

export default defineConfig({
  plugins: [react(), pagePerRoute()],
  build: { outDir: process.env.CREMA_SITE_DIR ?? '../build/site', emptyOutDir: true },
});
