// Builds the real-time test page into a temporary directory and serves it on 127.0.0.1.
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { loadBuildSettings } from '../../buildSettings';

export type TestPage = { origin: string; stop(): Promise<void> };

const TYPES: Record<string, string> = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8' };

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
      define,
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

export async function startRealtimePage(): Promise<TestPage> {
  const outDir = await mkdtemp(join(tmpdir(), 'zev-realtime-page-'));
  await build({
    configFile: false,
    root,
    logLevel: 'error',
    define,
    build: { outDir, emptyOutDir: true, target: 'chrome102', minify: false },
  });
  const server = createServer(async (req, res) => {
    const path = normalize(join(outDir, decodeURIComponent((req.url ?? '/').split('?')[0])));
    const file = path === outDir || path === outDir + sep ? join(outDir, 'index.html') : path;
    if (!file.startsWith(outDir + sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    async stop() {
      await new Promise<void>((done) => server.close(() => done()));
      await rm(outDir, { recursive: true, force: true });
    },
  };
}
