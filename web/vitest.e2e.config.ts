import { defineConfig } from 'vitest/config';
import { loadBuildSettings } from './buildSettings';

// Browser and host end-to-end tests: real Chromium, real host, real local service.
// They share machines and ports, so files run one at a time.
export default defineConfig({
  define: { __BUILD_SETTINGS__: JSON.stringify(loadBuildSettings()) },
  test: {
    include: ['e2e/**/*.e2e.ts'],
    environment: 'node',
    passWithNoTests: true,
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 120_000,
  },
});
