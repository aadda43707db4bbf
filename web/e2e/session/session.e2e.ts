// The session core in Debian's Chromium against the real local service, from a page on a
// second origin: every call is cross-origin, as inside the desktop host.
import { createServer, type Server } from 'node:http';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { loadBuildSettings } from '../../buildSettings';
import { useBrowser } from '../support/browser';
import { startLocalService, type LocalService } from '../support/localService';

const fixtureDir = fileURLToPath(new URL('./fixtures', import.meta.url));
const browser = useBrowser();
let service: LocalService;
let pageServer: Server;
let pageOrigin = '';
let outDir = '';

async function build_probe(apiOrigin: string): Promise<string> {
  const dir = mkdtempSync(join(tmpdir(), 'zev-session-probe-'));
  const settings = { ...loadBuildSettings(), api_origin: apiOrigin, first_party_hosts: [], equivalent_api_origins: [] };
  await build({
    configFile: false,
    root: fixtureDir,
    logLevel: 'silent',
    define: { __BUILD_SETTINGS__: JSON.stringify(settings) },
    build: { outDir: dir, emptyOutDir: true, minify: false },
  });
  return dir;
}

function serve_static(dir: string): Promise<{ server: Server; origin: string }> {
  const types: Record<string, string> = { '.html': 'text/html', '.js': 'text/javascript' };
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent((req.url ?? '/').split('?')[0])).replace(/^(\.\.[/\\])+/, '');
    const file = join(dir, path === '/' ? 'index.html' : path);
    try {
      const body = readFileSync(file);
      res.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      // "localhost", not 127.0.0.1: a different origin from the service's.
      resolve({ server, origin: `http://localhost:${port}` });
    }),
  );
}

async function open_probe(): Promise<Page> {
  const context = await browser.context();
  // Looks like the desktop host to the platform module, so the fixed API origin is used.
  await context.addInitScript(() => {
    (window as unknown as { __ZEV_HOST__: object }).__ZEV_HOST__ = {};
  });
  const page = await context.newPage();
  await page.goto(`${pageOrigin}/`);
  await page.waitForFunction(() => document.title === 'session probe ready');
  return page;
}

type Seeded = { users: { username: string; user_id: string; token: string }[] };

beforeAll(async () => {
  service = await startLocalService({ testMode: true });
  outDir = await build_probe(service.origin);
  const served = await serve_static(outDir);
  pageServer = served.server;
  pageOrigin = served.origin;
}, 120_000);

afterAll(async () => {
  await new Promise((resolve) => pageServer?.close(resolve));
  await service?.stop();
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

beforeEach(async () => {
  await service.control('/__test/reset');
  await service.control<Seeded>('/__test/seed', {
    users: [{ username: 'mira', email: 'mira@example.test', password: 'long enough secret' }],
  });
});

describe('session core in the browser', () => {
  it('signs in across origins and uses the token it stored', async () => {
    const page = await open_probe();
    const result = await page.evaluate(async () => {
      const s = (window as unknown as { zevSession: typeof import('../../src/session') & { api_url: (p: string) => string } }).zevSession;
      const login = await s.api_fetch(s.api_url('/api/login'), {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ email: 'mira@example.test', password: 'long enough secret' }),
      });
      const body = (await login.json()) as { token: string; username: string };
      s.set_session_token(body.token);
      const me = await s.api_fetch(s.api_url('/api/me/capabilities'), { headers: s.bearer_headers() });
      return {
        loginStatus: login.status,
        username: body.username,
        meStatus: me.status,
        me: await me.json(),
        storedOrigin: localStorage.getItem('quen_jwt_api_origin'),
        pageOrigin: location.origin,
      };
    });
    expect(result.loginStatus).toBe(200);
    expect(result.username).toBe('mira');
    expect(result.meStatus).toBe(200);
    expect(result.me).toEqual({ can_create_registration_invites: false, is_platform_integration_manager: false });
    expect(result.storedOrigin).toBe(service.origin);
    expect(result.pageOrigin).not.toBe(service.origin);
  });

  it('blocks the client on a 426 and from the requirements at start-up', async () => {
    await service.control('/__test/config', { min_client_version: '9.0.0' });
    const page = await open_probe();
    const result = await page.evaluate(async () => {
      const s = (window as unknown as { zevSession: typeof import('../../src/session') & { api_url: (p: string) => string; events: { type: string; detail: unknown }[] } }).zevSession;
      const res = await s.api_fetch(s.api_url('/api/me/capabilities'));
      const afterRest = s.events.length;
      localStorage.clear();
      await s.check_client_requirements();
      return { status: res.status, body: await res.json(), events: s.events, afterRest };
    });
    const block = { code: 'CLIENT_VERSION_TOO_LOW', minVersion: '9.0.0', updateUrl: `${service.origin}/loading/update` };
    expect(result.status).toBe(426);
    expect(result.body).toMatchObject({ error: 'CLIENT_VERSION_TOO_LOW', min_version: '9.0.0' });
    expect(result.afterRest).toBe(1);
    expect(result.events).toEqual([
      { type: 'quen-client-version-blocked', detail: block },
      { type: 'quen-client-version-blocked', detail: block },
    ]);
  });

  it('ends the session once when the server rejects the token', async () => {
    const page = await open_probe();
    const { token } = await service.control<{ token: string }>('/__test/token', { username: 'mira' });
    await service.control('/__test/revoke', { username: 'mira' });
    const result = await page.evaluate(async (stale) => {
      const s = (window as unknown as { zevSession: typeof import('../../src/session') & { api_url: (p: string) => string; events: { type: string; detail: unknown }[] } }).zevSession;
      s.set_session_token(stale);
      const headers = s.bearer_headers();
      const answers = await Promise.all([
        s.api_fetch(s.api_url('/api/me/capabilities'), { headers }),
        s.api_fetch(s.api_url('/api/me/capabilities'), { headers }),
      ]);
      let noToken = '';
      try {
        s.bearer_headers();
      } catch (error) {
        noToken = (error as Error).message;
      }
      return {
        statuses: answers.map((res) => res.status),
        codes: await Promise.all(answers.map(async (res) => ((await res.json()) as { error: string }).error)),
        events: s.events.map((event) => event.type),
        stored: localStorage.getItem('quen_jwt'),
        noToken,
      };
    }, token);
    expect(result.statuses).toEqual([401, 401]);
    expect(result.codes).toEqual(['INVALID_TOKEN', 'INVALID_TOKEN']);
    expect(result.events).toEqual(['quen-session-unauthorized']);
    expect(result.stored).toBeNull();
    expect(result.noToken).toBe('нет токена');
  });

  it('retries a read through an injected server error', async () => {
    await service.control('/__test/faults', { path_prefix: '/api/client/requirements', status: 503, times: 2 });
    const page = await open_probe();
    const status = await page.evaluate(async () => {
      const s = (window as unknown as { zevSession: typeof import('../../src/session') & { api_url: (p: string) => string } }).zevSession;
      return (await s.api_fetch(s.api_url('/api/client/requirements'))).status;
    });
    expect(status).toBe(200);
  });
});
