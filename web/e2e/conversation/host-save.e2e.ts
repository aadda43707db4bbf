// Saving a received file inside the real desktop host: the chat's saving code asks the host's
// save dialog and writes the file's bytes to the path it returned, and nowhere else.
//
// The host here is the test build (host/tests/services/zev-desktop-test), whose save dialog answers
// from a file instead of waiting for a person. The saving code is built on its own and loaded into
// the host's page, since no screen of the app mounts it yet.
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { loadBuildSettings } from '../../buildSettings';
import { launchHost, type HostHandle } from '../support/host';

const repoRoot = resolve(fileURLToPath(new URL('../../..', import.meta.url)));
const buildDir = process.env.ZEV_BUILD_DIR || join(repoRoot, 'build');
const testHost = join(buildDir, 'host', 'tests', 'services', 'zev-desktop-test');

let host: HostHandle;
let scratch: string;
const answerFile = () => join(scratch, 'save-dialog-answer');

async function saving_bundle(): Promise<string> {
  const output = await build({
    configFile: false,
    logLevel: 'error',
    define: { __BUILD_SETTINGS__: JSON.stringify(loadBuildSettings()), 'process.env.NODE_ENV': '"production"' },
    build: {
      write: false,
      target: 'chrome102',
      lib: { entry: fileURLToPath(new URL('./saveEntry.ts', import.meta.url)), formats: ['iife'], name: 'zevSave', fileName: 'save' },
      rollupOptions: { external: [/\.css$/] },
    },
  });
  const [result] = Array.isArray(output) ? output : [output];
  const chunk = (result as { output: Array<{ type: string; code?: string }> }).output.find((item) => item.type === 'chunk');
  return chunk!.code!;
}

/** Saves bytes as a received file would be saved: from an object URL of the downloaded bytes. */
function save_in_page(bytes: number[], name: string) {
  return host.page.evaluate(
    async (content: number[], fileName: string) => {
      const url = URL.createObjectURL(new Blob([new Uint8Array(content)], { type: 'application/pdf' }));
      const api = (window as unknown as { zevSave: { save_file_from_url(u: string, n: string): Promise<unknown> } }).zevSave;
      try {
        return { ok: true, value: await api.save_file_from_url(url, fileName) };
      } catch (error) {
        return { ok: false, error: String(error) };
      }
    },
    bytes,
    name,
  );
}

/** The files in a folder, leaving out the web view's own profile (its storage and cache). */
function files_under(folder: string): string[] {
  if (!existsSync(folder)) return [];
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => join(entry.parentPath, entry.name))
    .filter((path) => !path.includes('/webengine/'));
}

beforeAll(async () => {
  if (!existsSync(testHost)) return;
  scratch = mkdtempSync(join(tmpdir(), 'zev-chat-save-'));
  const fakeBuild = join(scratch, 'build');
  mkdirSync(join(fakeBuild, 'host'), { recursive: true });
  symlinkSync(testHost, join(fakeBuild, 'host', 'zev-desktop'));
  const code = await saving_bundle();
  const previousBuildDir = process.env.ZEV_BUILD_DIR;
  process.env.ZEV_BUILD_DIR = fakeBuild;
  try {
    host = await launchHost({ env: { ZEV_TEST_SAVE_DIALOG_ANSWER: answerFile() } });
  } finally {
    if (previousBuildDir === undefined) delete process.env.ZEV_BUILD_DIR;
    else process.env.ZEV_BUILD_DIR = previousBuildDir;
  }
  await host.page.waitFor(() => typeof (window as unknown as { __ZEV_HOST__?: unknown }).__ZEV_HOST__ === 'object', { timeoutMs: 20_000 });
  await host.page.evaluate(code);
}, 120_000);

afterAll(async () => {
  await host?.stop();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

describe.skipIf(!existsSync(testHost))('saving a received file in the desktop host', () => {
  it('writes the bytes to the path the save dialog returned, and only there', async () => {
    const documents = join(host.home, 'Documents');
    const target = join(documents, 'Договор аренды.pdf');
    mkdirSync(documents, { recursive: true });
    writeFileSync(answerFile(), target);
    const before = files_under(host.home);
    const bytes = [37, 80, 68, 70, 0, 255, 1, 2];
    const outcome = await save_in_page(bytes, '../../.bashrc/Договор?.pdf');
    expect(outcome).toEqual({ ok: true, value: { kind: 'desktop', hint: `Файл сохранён: ${target}` } });
    expect([...readFileSync(target)]).toEqual(bytes);
    expect(files_under(host.home).filter((file) => !before.includes(file))).toEqual([target]);
  });

  it('reads a closed save dialog as a cancel and writes nothing', async () => {
    writeFileSync(answerFile(), '');
    const before = files_under(host.home);
    expect(await save_in_page([1, 2, 3], 'x.pdf')).toEqual({ ok: true, value: { kind: 'cancelled' } });
    expect(files_under(host.home)).toEqual(before);
  });

  it('fails, writing nothing, when the dialog returned a path outside the permitted folders', async () => {
    const outside = join(scratch, 'outside.pdf');
    writeFileSync(answerFile(), outside);
    const outcome = await save_in_page([1, 2, 3], 'x.pdf');
    expect(outcome.ok).toBe(false);
    expect(existsSync(outside)).toBe(false);
  });
});
