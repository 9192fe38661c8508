// Builds the export test entry as one script and one stylesheet (fonts inlined), for tests to inject into a page.
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  plugins: [react()],
  define: { 'process.env.NODE_ENV': JSON.stringify('production') },
  build: {
    outDir: process.env.EXPORT_HARNESS_DIR ?? fileURLToPath(new URL('../../../build/export-harness', import.meta.url)),
    emptyOutDir: true,
    assetsInlineLimit: () => true,
    cssCodeSplit: false,
    lib: { entry: 'harness.tsx', formats: ['iife'], name: 'cremaExportHarnessBundle', fileName: () => 'harness.js' },
  },
});
