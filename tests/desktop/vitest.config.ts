import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// Each file drives real windows under one display; files run one after another so windows never compete.
export default defineConfig({
  cacheDir: fileURLToPath(new URL('../node_modules/.vite/desktop', import.meta.url)),
  test: {
    root: fileURLToPath(new URL('.', import.meta.url)),
    environment: 'node',
    include: ['**/*.test.ts'],
    globalSetup: ['./global-setup.ts'],
    fileParallelism: false,
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});
