import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The protocol suite's throwaway cluster; each test file gets its own database and crema-cloud instances.
export default defineConfig({
  test: {
    root: fileURLToPath(new URL('.', import.meta.url)),
    environment: 'node',
    include: ['**/*.test.ts'],
    globalSetup: ['../protocol/global-setup.ts'],
    testTimeout: 30_000,
    hookTimeout: 60_000,
  },
});
