// Serves the built web application with the index fall-back the app's routing relies on: the
// local service when it is built, else a small static server with the same look-up order.
import { existsSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { server_binary, startLocalService } from '../support/localService';
import { web_dist } from '../support/webApp';

export type AppServer = { origin: string; port: number; stop(): Promise<void>; kind: 'local-service' | 'static' };

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.webp': 'image/webp',
  '.ico': 'image/x-icon',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.m4a': 'audio/mp4',
};

/** The file, else the path + ".html", else the path + "/index.html", else the root index. */
function resolve_asset(root: string, urlPath: string): string {
  let path: string;
  try {
    path = decodeURIComponent(urlPath.split(/[?#]/)[0]).replace(/\/+$/, '');
  } catch {
    path = '';
  }
  const base = normalize(join(root, path));
  const inside = (file: string) => file === root || file.startsWith(root + sep);
  for (const candidate of [base, `${base}.html`, join(base, 'index.html')]) {
    if (inside(candidate) && existsSync(candidate) && statSync(candidate).isFile()) return candidate;
  }
  return join(root, 'index.html');
}

async function start_static(root: string): Promise<AppServer> {
  const server = createServer((req, res) => {
    const file = resolve_asset(root, req.url ?? '/');
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    port,
    kind: 'static',
    stop: () => new Promise<void>((done) => server.close(() => done())),
  };
}

export async function serveApp(): Promise<AppServer> {
  const root = resolve(web_dist());
  if (!existsSync(join(root, 'index.html'))) throw new Error(`no web build at ${root} (run the web build first)`);
  if (existsSync(server_binary()) && !process.env.ZEV_E2E_STATIC) {
    const service = await startLocalService({ args: ['--web', root] });
    return { origin: service.origin, port: service.port, kind: 'local-service', stop: service.stop };
  }
  return start_static(root);
}
