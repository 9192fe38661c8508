import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  plugins: [react()],
  test: {
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**'],
    environment: 'node',
    // Build settings as a page would have them; nothing is ever sent to these addresses.
    env: {
      VITE_CREMA_URL: 'http://127.0.0.1:9',
      VITE_CREMA_ANON_KEY: 'test-anon-key',
      VITE_WEB_URL: 'http://127.0.0.1:9/',
    },
  },
});
