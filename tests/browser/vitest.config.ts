import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// One cluster, one service and one built site for the whole run; the files drive Chromium one after another,
// as the machine has two cores to share.
export default defineConfig({
  test: {
    root: fileURLToPath(new URL('.', import.meta.url)),
    environment: 'node',
    include: ['**/*.test.ts'],
    globalSetup: ['./global-setup.ts'],
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 180_000,
  },
});
