// The HTTP service of the real desktop host against a stand-in object storage on the build's
// storage origin (https://127.0.0.1:8788 in the local profile), served over TLS with the build's
// development certificate. Bodies cross both ways byte-identical without ever being one bridge
// message; nothing but https on that port is reachable; and the pinned certificate is the only
// one trusted there, by the HTTP service and the web view alike.
//
// Binds the storage port: run under the host end-to-end lock.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { createServer, type Server } from 'node:https';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { loadBuildSettings } from '../../buildSettings';
import { devCertificate } from '../support/devCertificate';
import { host_binary, launchHost, LOCAL_ORIGIN, type HostHandle } from '../support/host';
import { callBridge } from './bridgeCall';

const repoRoot = resolve(fileURLToPath(new URL('../../..', import.meta.url)));
const certificateTool = join(process.env.ZEV_BUILD_DIR || join(repoRoot, 'build'), 'server', 'zev-devcert');
const storage = new URL(loadBuildSettings().storage_origin);
const pinned = devCertificate();
const canRun =
  existsSync(host_binary()) && existsSync(certificateTool) && pinned !== null &&
  storage.protocol === 'https:' && storage.hostname === '127.0.0.1';

// Not one repeated byte, so a lost or reordered piece shows.
const patterned = (size: number) => Buffer.from(Uint8Array.from({ length: size }, (_, i) => (i * 13 + (i >> 11)) & 0xff));
const sha256 = (bytes: Buffer) => createHash('sha256').update(bytes).digest('hex');

type Seen = { method: string; url: string };
let seen: Seen[] = [];
let server: Server | undefined;
let host: HostHandle;
let scratch: string;

function handle(request: IncomingMessage, response: ServerResponse) {
  seen.push({ method: request.method ?? '', url: request.url ?? '' });
  const cors = { 'Access-Control-Allow-Origin': LOCAL_ORIGIN };
  if (request.method === 'PUT') {
    const hash = createHash('sha256');
    request.on('data', (chunk: Buffer) => hash.update(chunk));
    request.on('end', () => response.writeHead(201, cors).end(hash.digest('hex')));
    return;
  }
  const blob = /^\/blob\/(\d+)$/.exec(request.url ?? '');
  if (blob) {
    response.writeHead(200, { ...cors, 'Content-Type': 'application/octet-stream' }).end(patterned(Number(blob[1])));
    return;
  }
  response.writeHead(404, cors).end();
}

// The stand-in storage on the storage origin, with the given certificate.
async function serveStorage(files: { certificate: string; key: string }) {
  await stopStorage();
  server = createServer({ cert: readFileSync(files.certificate), key: readFileSync(files.key) }, handle);
  await new Promise<void>((ready, fail) => {
    server!.once('error', fail);
    server!.listen(Number(storage.port || 443), storage.hostname, () => ready());
  });
  seen = [];
}

async function stopStorage() {
  if (!server) return;
  const closing = server;
  server = undefined;
  closing.closeAllConnections();
  await new Promise((r) => closing.close(r));
}

// In the host's page: an upload and a download through the HTTP service as the web app's
// bindings do them (pieces of Base64 up, the body address read with XMLHttpRequest down).
function transfer(size: number) {
  return host.page.evaluate(
    async (origin: string, length: number) => {
      const bridge = (window as unknown as { __ZEV_HOST__: { invoke(c: string, a?: unknown): Promise<any> } }).__ZEV_HOST__;
      const bytes = Uint8Array.from({ length }, (_, i) => (i * 13 + (i >> 11)) & 0xff);
      const base64 = (part: Uint8Array) => {
        let binary = '';
        for (let i = 0; i < part.length; i += 0x8000) {
          binary += String.fromCharCode.apply(null, part.subarray(i, i + 0x8000) as unknown as number[]);
        }
        return btoa(binary);
      };
      const hex = async (data: Uint8Array<ArrayBuffer>) =>
        Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', data)), (b) => b.toString(16).padStart(2, '0')).join('');
      const read = async (rid: number) => {
        const { url } = await bridge.invoke('plugin:http|fetch_read_body', { rid });
        return new Promise<Uint8Array<ArrayBuffer>>((done, fail) => {
          const xhr = new XMLHttpRequest();
          xhr.open('GET', url);
          xhr.responseType = 'arraybuffer';
          xhr.onload = () => done(new Uint8Array(xhr.response));
          xhr.onerror = () => fail(new Error('body read failed'));
          xhr.send();
        });
      };
      const put = await bridge.invoke('plugin:http|fetch', { url: `${origin}/put`, method: 'PUT', bodyLength: length });
      let sent = null;
      for (let offset = 0; !sent; offset += 1024 * 1024) {
        const piece = bytes.subarray(offset, offset + 1024 * 1024);
        sent = await bridge.invoke('plugin:http|fetch_send', piece.length ? { rid: put, body: base64(piece) } : { rid: put });
      }
      const stored = new TextDecoder().decode(await read(sent.rid));
      const get = await bridge.invoke('plugin:http|fetch', { url: `${origin}/blob/${length}` });
      const got = await bridge.invoke('plugin:http|fetch_send', { rid: get });
      const body = await read(got.rid);
      return { putStatus: sent.status, stored, sent: await hex(bytes), getStatus: got.status, length: body.length, received: await hex(body) };
    },
    storage.origin,
    size,
  );
}

beforeAll(async () => {
  if (!canRun) return;
  scratch = mkdtempSync(join(tmpdir(), 'zev-host-http-'));
  await serveStorage(pinned!);
  host = await launchHost();
  await host.page.waitFor(() => typeof (window as unknown as { __ZEV_HOST__?: unknown }).__ZEV_HOST__ === 'object', {
    timeoutMs: 20_000,
  });
}, 120_000);

afterAll(async () => {
  await host?.stop();
  await stopStorage();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

describe.skipIf(!canRun)('the HTTP service of the desktop host', () => {
  it.each([
    ['an odd size', 1],
    ['25 MiB and three bytes', 25 * 1024 * 1024 + 3],
  ])('moves %s each way byte-identical', async (_name, size) => {
    const outcome = await transfer(size);
    const expected = sha256(patterned(size));
    expect(outcome).toEqual({ putStatus: 201, stored: expected, sent: expected, getStatus: 200, length: size, received: expected });
  }, 120_000);

  it('reaches nothing but https on the storage port, and refuses page-set host and framing headers', async () => {
    seen = [];
    const refusedUrls = [
      `http://${storage.host}/put`,
      `https://${storage.hostname}:8787/api/me`,
      `https://${storage.hostname}:${host.debuggingPort}/json/version`,
      `https://localhost:${storage.port}/put`,
    ];
    for (const url of refusedUrls) {
      expect(await callBridge(host, 'plugin:http|fetch', { url, method: 'GET' }), url).toMatchObject({ ok: false });
    }
    for (const [name, value] of [['Host', `127.0.0.1:${host.debuggingPort}`], ['Connection', 'upgrade'], ['Transfer-Encoding', 'chunked']]) {
      const outcome = await callBridge(host, 'plugin:http|fetch', { url: `${storage.origin}/blob/1`, headers: [[name, value]] });
      expect(outcome, name).toMatchObject({ ok: false, error: expect.stringContaining('set by the host') });
    }
    expect(seen).toEqual([]);
  });

  it('hands out a body address that works once and only for the host itself', async () => {
    const outcome = await host.page.evaluate(async (origin: string) => {
      const bridge = (window as unknown as { __ZEV_HOST__: { invoke(c: string, a?: unknown): Promise<any> } }).__ZEV_HOST__;
      const load = (url: string) =>
        new Promise<string>((done) => {
          const xhr = new XMLHttpRequest();
          xhr.open('GET', url);
          xhr.onload = () => done(`loaded ${xhr.responseText.length}`);
          xhr.onerror = () => done('failed');
          xhr.send();
        });
      const rid = await bridge.invoke('plugin:http|fetch', { url: `${origin}/blob/7` });
      const answer = await bridge.invoke('plugin:http|fetch_send', { rid });
      const { url } = await bridge.invoke('plugin:http|fetch_read_body', { rid: answer.rid });
      return {
        first: await load(url),
        again: await load(url),
        guessed: await load('zev-body:0000000000000000000000000000000000000000000000000000000000000000'),
        secondAddress: await bridge.invoke('plugin:http|fetch_read_body', { rid: answer.rid }).then(() => 'given', () => 'refused'),
      };
    }, storage.origin);
    expect(outcome).toEqual({ first: 'loaded 7', again: 'failed', guessed: 'failed', secondAddress: 'refused' });
  });

  it('the web view reaches the storage origin through the pinned certificate', async () => {
    const length = await host.page.evaluate(
      async (origin: string) => (await (await fetch(`${origin}/blob/5`)).arrayBuffer()).byteLength,
      storage.origin,
    );
    expect(length).toBe(5);
  });

  it('refuses a certificate the build does not pin, in the service and in the web view', async () => {
    const other = join(scratch, 'other-certificate');
    execFileSync(certificateTool, [other]);
    await serveStorage({ certificate: join(other, 'tls.crt'), key: join(other, 'tls.key') });
    try {
      const rid = await callBridge(host, 'plugin:http|fetch', { url: `${storage.origin}/blob/5` });
      expect(rid.ok).toBe(true);
      const sent = await callBridge(host, 'plugin:http|fetch_send', { rid: (rid as { value: number }).value });
      expect(sent).toMatchObject({ ok: false, error: expect.stringContaining('network error') });
      const page = await host.page.evaluate(
        async (origin: string) => fetch(`${origin}/blob/5`).then(() => 'loaded', () => 'refused'),
        storage.origin,
      );
      expect(page).toBe('refused');
      expect(seen).toEqual([]);
    } finally {
      await serveStorage(pinned!);
    }
  });
});
