import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// Hostile clients against one crema-cloud (on the protocol suite's throwaway cluster) and one crema-bridge.
export default defineConfig({
  cacheDir: fileURLToPath(new URL('../node_modules/.vite/hostile', import.meta.url)),
  test: {
    root: fileURLToPath(new URL('.', import.meta.url)),
    environment: 'node',
    include: ['**/*.test.ts'],
    globalSetup: ['../protocol/global-setup.ts'],
    testTimeout: 120_000,
    hookTimeout: 60_000,
  },
});
