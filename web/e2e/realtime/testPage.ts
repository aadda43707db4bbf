// Builds the real-time test page into a temporary directory and serves it on 127.0.0.1.
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { loadBuildSettings } from '../../buildSettings';
import { serveBuiltPage } from '../support/staticPage';

export type TestPage = { origin: string; stop(): Promise<void> };

const root = fileURLToPath(new URL('./page', import.meta.url));
const define = { __BUILD_SETTINGS__: JSON.stringify(loadBuildSettings()) };

/** The page's script as one self-contained text, to run inside a page we do not serve (the host's). */
export async function buildRealtimeScript(): Promise<string> {
  const outDir = await mkdtemp(join(tmpdir(), 'zev-realtime-script-'));
  try {
    await build({
      configFile: false,
      root,
      logLevel: 'error',
      // A library build leaves `process.env.NODE_ENV` alone; the page runs where no `process` exists.
      define: { ...define, 'process.env.NODE_ENV': JSON.stringify('production') },
      build: {
        outDir,
        emptyOutDir: true,
        target: 'chrome102',
        minify: false,
        lib: { entry: join(root, 'main.ts'), formats: ['iife'], name: 'zevRealtimeTestPage', fileName: () => 'page.js' },
      },
    });
    return await readFile(join(outDir, 'page.js'), 'utf8');
  } finally {
    await rm(outDir, { recursive: true, force: true });
  }
}

export function startRealtimePage(): Promise<TestPage> {
  return serveBuiltPage({ root, tmpPrefix: 'zev-realtime-page-', define });
}
