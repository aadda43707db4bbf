import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { SODIUM_MODULE_PATH, SodiumBuildMismatchError, split_sodium_module } from './sodiumWasmAsset';

const source = readFileSync(resolve(__dirname, '../../..', `.${SODIUM_MODULE_PATH}`), 'utf8');

type RawSodium = {
  HEAPU8: Uint8Array;
  _sodium_init(): number;
  _malloc(size: number): number;
  _free(pointer: number): void;
  _crypto_sign_seed_keypair(publicKey: number, secretKey: number, seed: number): number;
};
type Factory = (options: { getRandomValue(): number }) => Promise<RawSodium>;

const scratch = mkdtempSync(join(tmpdir(), 'zev-sodium-wasm-'));
let server: Server;
let origin = '';
let wasmRequests = 0;

/** The rewritten library as a module of its own, loading its .wasm from `url`. */
async function load_rewritten(name: string, url: string): Promise<Factory> {
  const { code } = split_sodium_module(source, JSON.stringify(url));
  const file = join(scratch, `${name}.mjs`);
  writeFileSync(file, code);
  return ((await import(/* @vite-ignore */ pathToFileURL(file).href)) as { default: Factory }).default;
}

const random = { getRandomValue: () => (Math.random() * 2 ** 32) >>> 0 };

beforeAll(async () => {
  const { wasm } = split_sodium_module(source, '""');
  server = createServer((request, response) => {
    if (request.url !== '/libsodium.wasm') return void response.writeHead(404).end();
    wasmRequests += 1;
    response.writeHead(200, { 'Content-Type': 'application/wasm' }).end(wasm);
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(async () => {
  await new Promise((done) => server.close(done));
  rmSync(scratch, { recursive: true, force: true });
});

describe('libsodium with its WebAssembly module as a file of its own', () => {
  it('leaves the embedded Base64 out and computes what the original computes', async () => {
    const { code, wasm } = split_sodium_module(source, '"x"');
    expect(code.length).toBeLessThan(source.length - 290_000);
    expect(code).not.toContain('AGFzbQ');
    expect(Buffer.from(wasm.subarray(0, 4)).toString('latin1')).toBe('\0asm');

    const lib = await (await load_rewritten('served', `${origin}/libsodium.wasm`))(random);
    expect(wasmRequests).toBe(1);
    expect(lib._sodium_init()).toBeGreaterThanOrEqual(0);
    // Ed25519 key pair of the seed 0..31; the same vector the wrapper's tests check.
    const seed = lib._malloc(32);
    const publicKey = lib._malloc(32);
    const secretKey = lib._malloc(64);
    lib.HEAPU8.set(Uint8Array.from({ length: 32 }, (_, i) => i), seed);
    expect(lib._crypto_sign_seed_keypair(publicKey, secretKey, seed)).toBe(0);
    expect(Buffer.from(lib.HEAPU8.subarray(publicKey, publicKey + 32)).toString('hex')).toBe(
      '03a107bff3ce10be1d70dd18e74bc09967e4d6309ba50d5f1ddc8664125531b8',
    );
    for (const pointer of [seed, publicKey, secretKey]) lib._free(pointer);
  });

  it.each([
    ['a missing file', '/missing.wasm', /libsodium\.wasm answered 404/],
    ['an unreachable service', 'http://127.0.0.1:1/libsodium.wasm', /fetch failed|ECONNREFUSED/],
  ])('fails to load, rather than hanging, on %s', async (_case, path, message) => {
    const factory = await load_rewritten(`failing-${path.length}`, path.startsWith('/') ? `${origin}${path}` : path);
    await expect(factory(random)).rejects.toThrow(message);
  });

  it.each([
    ['a changed library', source.replace('Aborted(', 'Aborted (')],
    ['another file', 'export default 1;'],
  ])('stops the build for %s', (_case, changed) => {
    expect(() => split_sodium_module(changed, '""')).toThrow(SodiumBuildMismatchError);
  });
});
