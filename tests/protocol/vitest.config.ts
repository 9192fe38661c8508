import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// One throwaway cluster for the run; every test file gets its own database and gateway, so files may run together.
export default defineConfig({
  test: {
    root: fileURLToPath(new URL('.', import.meta.url)),
    environment: 'node',
    include: ['**/*.test.ts'],
    globalSetup: ['./global-setup.ts'],
    testTimeout: 30_000,
    hookTimeout: 60_000,
  },
});
