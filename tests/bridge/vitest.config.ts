import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// Each file starts its own bridge and roaster-sim on free loopback ports.
export default defineConfig({
  cacheDir: fileURLToPath(new URL('../node_modules/.vite/bridge', import.meta.url)),
  test: {
    root: fileURLToPath(new URL('.', import.meta.url)),
    environment: 'node',
    include: ['**/*.test.ts'],
    testTimeout: 60_000,
    hookTimeout: 30_000,
  },
});
