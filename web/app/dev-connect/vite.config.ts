// Builds the connect test entry as one script, for the desktop tests to inject into a page of the window.
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  define: { 'process.env.NODE_ENV': JSON.stringify('production') },
  build: {
    outDir: process.env.CONNECT_HARNESS_DIR ?? fileURLToPath(new URL('../../../build/connect-harness', import.meta.url)),
    emptyOutDir: true,
    lib: { entry: 'harness.ts', formats: ['iife'], name: 'cremaConnectHarnessBundle', fileName: () => 'harness.js' },
  },
});
