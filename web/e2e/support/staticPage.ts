// Builds an e2e-only page with Vite into a temporary directory and serves it on 127.0.0.1
// (a secure context, so Web Crypto and IndexedDB behave as on the real origin).
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import { build, type PluginOption } from 'vite';

export type StaticPage = { origin: string; outDir: string; stop(): Promise<void> };

const TYPES: Record<string, string> = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8' };

export async function serveBuiltPage(options: {
  root: string;
  tmpPrefix: string;
  define?: Record<string, string>;
  /** Build steps of the app's own build the page must share. */
  plugins?: PluginOption[];
}): Promise<StaticPage> {
  const outDir = await mkdtemp(join(tmpdir(), options.tmpPrefix));
  await build({
    configFile: false,
    root: options.root,
    logLevel: 'error',
    ...(options.define ? { define: options.define } : {}),
    ...(options.plugins ? { plugins: options.plugins } : {}),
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
    outDir,
    async stop() {
      await new Promise<void>((done) => server.close(() => done()));
      await rm(outDir, { recursive: true, force: true });
    },
  };
}
