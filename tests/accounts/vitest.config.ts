import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// One throwaway cluster and account server for the whole run; files run one after another because every
// sign-in costs a full Argon2id hash and the machine is small.
export default defineConfig({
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
