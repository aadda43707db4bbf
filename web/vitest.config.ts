import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { loadBuildSettings } from './buildSettings';

export default defineConfig({
  plugins: [react()],
  define: { __BUILD_SETTINGS__: JSON.stringify(loadBuildSettings()) },
  test: {
    include: ['src/**/*.test.{ts,tsx}'],
    environment: 'node',
    passWithNoTests: true,
    // The limit only turns a hang into a failure. Under a busy two-core machine a jsdom render or
    // a fake-indexeddb round of a few MiB can take longer than the 5 s default without being wrong;
    // the same holds for a hook that imports modules afresh and opens a database.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
