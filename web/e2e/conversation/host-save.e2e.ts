// Saving a received file inside the real desktop host: the chat's saving code asks the host's
// save dialog and writes the file's bytes to the path it returned, and nowhere else.
//
// The host here is the test build (host/tests/services/zev-desktop-test), whose save dialog answers
// from a file instead of waiting for a person. The saving code is built on its own and loaded into
// the host's page, since no screen of the app mounts it yet.
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { HostHandle } from '../support/host';
import { has_test_host, launch_chat_host, page_bundle, type ChatHost } from './hostPage';

let chat: ChatHost | undefined;
let host: HostHandle;
let scratch: string;
const answerFile = () => chat!.answerFile;

/** Saves bytes as a received file would be saved: from an object URL of the downloaded bytes. */
function save_in_page(bytes: number[], name: string) {
  return host.page.evaluate(
    async (content: number[], fileName: string) => {
      const url = URL.createObjectURL(new Blob([new Uint8Array(content)], { type: 'application/pdf' }));
      const api = (window as unknown as { zevPieces: { save_file_from_url(u: string, n: string): Promise<unknown> } }).zevPieces;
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
  if (!has_test_host()) return;
  const code = await page_bundle(fileURLToPath(new URL('./saveEntry.ts', import.meta.url)));
  chat = await launch_chat_host();
  host = chat.host;
  scratch = chat.scratch;
  await host.page.evaluate(code);
}, 120_000);

afterAll(async () => {
  await chat?.stop();
});

describe.skipIf(!has_test_host())('saving a received file in the desktop host', () => {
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
