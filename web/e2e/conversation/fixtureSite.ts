// Builds the chat-pieces fixture page with the app's public media and serves it on 127.0.0.1,
// together with the one service route the pieces call themselves (link previews), answered from
// a table the test fills.
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import react from '@vitejs/plugin-react';
import { loadBuildSettings } from '../../buildSettings';

export type LinkPreviewFixture = Record<string, unknown>;

export type FixtureSite = {
  origin: string;
  /** Answers of GET /api/link-preview by page address. */
  previews: Map<string, LinkPreviewFixture>;
  /** Every request path the page made, to show what was (not) fetched. */
  requests: string[];
  stop(): Promise<void>;
};

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.mp3': 'audio/mpeg',
};

// A 2x2 PNG, enough for a preview picture.
const PREVIEW_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGNkYPjPwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==',
  'base64',
);

/** `page` names the fixture folder beside this file: the chat pieces, or the whole conversation screens. */
export async function startFixtureSite(page: 'fixture' | 'screens' = 'fixture'): Promise<FixtureSite> {
  const outDir = await mkdtemp(join(tmpdir(), 'zev-chat-fixture-'));
  await build({
    configFile: false,
    root: fileURLToPath(new URL(`./${page}`, import.meta.url)),
    publicDir: fileURLToPath(new URL('../../public', import.meta.url)),
    logLevel: 'error',
    plugins: [react()],
    define: { __BUILD_SETTINGS__: JSON.stringify(loadBuildSettings()) },
    build: { outDir, emptyOutDir: true, target: 'chrome102', cssTarget: ['chrome102'] },
  });
  const previews = new Map<string, LinkPreviewFixture>();
  const requests: string[] = [];
  const server = createServer(async (req, res) => {
    const url = new URL(req.url ?? '/', 'http://fixture');
    requests.push(url.pathname + url.search);
    if (url.pathname === '/api/link-preview') {
      const answer = previews.get(url.searchParams.get('url') ?? '');
      res.writeHead(answer ? 200 : 404, { 'Content-Type': 'application/json' }).end(JSON.stringify(answer ?? { error: 'нет превью' }));
      return;
    }
    if (url.pathname === '/api/link-preview/image') {
      res.writeHead(200, { 'Content-Type': 'image/png' }).end(PREVIEW_PNG);
      return;
    }
    const path = normalize(join(outDir, decodeURIComponent(url.pathname)));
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
    previews,
    requests,
    async stop() {
      await new Promise<void>((done) => server.close(() => done()));
      await rm(outDir, { recursive: true, force: true });
    },
  };
}
