import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// One file: every catalogue model read through its own protocol, several simulators at a time.
export default defineConfig({
  cacheDir: fileURLToPath(new URL('../node_modules/.vite/catalogue', import.meta.url)),
  test: {
    root: fileURLToPath(new URL('.', import.meta.url)),
    environment: 'node',
    include: ['**/*.test.ts'],
    testTimeout: 30_000,
    hookTimeout: 30_000,
    maxConcurrency: 6,
  },
});
