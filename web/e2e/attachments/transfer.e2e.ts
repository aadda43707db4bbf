// Attachments through the client's own transfer code in Debian's Chromium against the local
// service: presign → PUT to the TLS storage listener → confirm, and back by authorised GET.
// The page is served by the service itself, so the app's API origin is the service.
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import { startLocalService, type LocalService } from '../support/localService';
import { make_test_video } from './mediaFixtures';
import { startAttachmentsPage } from './testPage';

const browser = useBrowser();
let site: Awaited<ReturnType<typeof startAttachmentsPage>>;
let service: LocalService;
let page: Page;
let vaultId: string;

type Seeded = { users: { user_id: string; token: string }[] };

/** Files in the service's blob store: what is really kept on disk. */
function stored_files(): number {
  const walk = (dir: string): number =>
    readdirSync(dir).reduce((count, name) => {
      const path = join(dir, name);
      return count + (statSync(path).isDirectory() ? walk(path) : 1);
    }, 0);
  try {
    return walk(join(service.dataDir, 'blobs'));
  } catch {
    return 0;
  }
}

beforeAll(async () => {
  site = await startAttachmentsPage();
  service = await startLocalService({ testMode: true, args: ['--web', site.outDir] });
  const seeded = await service.control<Seeded>('/__test/seed', {
    users: [{ username: 'files_anna', email: 'files_anna@example.test', password: 'files-pass-1' }],
  });
  page = await (await browser.context()).newPage();
  await page.goto(`${service.origin}/index.html`);
  await page.evaluate((token) => localStorage.setItem('quen_jwt', token), seeded.users[0].token);
  await page.reload();
  await page.waitForFunction(() => window.zevAttachmentsReady === true);
  vaultId = await page.evaluate(async () => (await window.zevAttachments.vaults.vault_api.create('Файлы', 'notes'))!.id);
}, 120_000);
afterAll(async () => {
  await service?.stop();
  await site?.stop();
});

/** Uploads the bytes (base64) to the vault through presign, reads them back, and compares. */
async function round_trip(base64: string): Promise<{ blobId: string; identical: boolean; phases: string[] }> {
  return page.evaluate(
    async ({ data, vault }) => {
      const { attachments } = window.zevAttachments;
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      const phases: string[] = [];
      const { blob_id } = await attachments.upload_vault_blob(vault, bytes, { report: (p) => phases.push(p.phase) });
      const back = await attachments.download_vault_blob(blob_id);
      const same = back.length === bytes.length && (await attachments.sha256_hex(back)) === (await attachments.sha256_hex(bytes));
      return { blobId: blob_id, identical: same, phases: [...new Set(phases)] };
    },
    { data: base64, vault: vaultId },
  );
}

describe('attachments through the local service in Chromium', () => {
  it('sends a picture, a short video and a 25 MB file up through presign and gets them back byte-identical', async () => {
    const picture = await page.evaluate(async () => {
      const canvas = new OffscreenCanvas(640, 480);
      const context = canvas.getContext('2d')!;
      context.fillStyle = '#c33';
      context.fillRect(0, 0, 640, 480);
      const file = new File([await canvas.convertToBlob({ type: 'image/png' })], 'p.png', { type: 'image/png' });
      const prepared = await window.zevAttachments.attachments.prepare_image_for_upload(file);
      let binary = '';
      for (const byte of prepared.plainBytes) binary += String.fromCharCode(byte);
      return btoa(binary);
    });
    const image = await round_trip(picture);
    expect(image.identical).toBe(true);
    expect(image.phases).toEqual(expect.arrayContaining(['uploading', 'verifying']));

    const video = await page.evaluate(async (clip) => {
      const bytes = Uint8Array.from(atob(clip), (c) => c.charCodeAt(0));
      const prepared = await window.zevAttachments.attachments.prepare_picked_file(new File([bytes], 'clip.webm', { type: 'video/webm' }));
      let binary = '';
      for (const byte of prepared.plainBytes) binary += String.fromCharCode(byte);
      return { mime: prepared.mime, data: btoa(binary) };
    }, make_test_video().toString('base64'));
    expect(video.mime).toBe('video/mp4');
    expect((await round_trip(video.data)).identical).toBe(true);

    // The largest file the policy allows, made in the page (random, so nothing compresses it).
    const large = await page.evaluate(async (vault) => {
      const { attachments } = window.zevAttachments;
      const bytes = new Uint8Array(attachments.MAX_ATTACHMENT_BYTES);
      for (let at = 0; at < bytes.length; at += 65_536) crypto.getRandomValues(bytes.subarray(at, at + 65_536));
      const { blob_id } = await attachments.upload_vault_blob(vault, bytes);
      const back = await attachments.download_vault_blob(blob_id);
      return { size: back.length, same: (await attachments.sha256_hex(back)) === (await attachments.sha256_hex(bytes)) };
    }, vaultId);
    expect(large).toEqual({ size: 26_214_400, same: true });
  }, 180_000);

  it('keeps the same file sent twice once on disk', async () => {
    const bytes = Buffer.from('the same attachment, twice — '.repeat(2000)).toString('base64');
    const before = stored_files();
    const first = await round_trip(bytes);
    const second = await round_trip(bytes);
    expect(first.blobId).not.toBe(second.blobId);
    expect(second.identical).toBe(true);
    expect(stored_files()).toBe(before + 1);
  });

  it('refuses an altered or expired storage URL with 403 and stores nothing', async () => {
    const before = stored_files();
    const outcome = await page.evaluate(async (vault) => {
      const token = localStorage.getItem('quen_jwt');
      const presign = await fetch('/api/blob-presign', {
        method: 'POST',
        headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
        body: JSON.stringify({ domain: 'vault', vault_id: vault, byte_size: 5 }),
      });
      const { upload_url: url } = (await presign.json()) as { upload_url: string };
      const put = (target: string) =>
        fetch(target, { method: 'PUT', headers: { 'Content-Type': 'application/octet-stream' }, body: new Uint8Array(5) }).then((r) => r.status);
      const altered = url.replace(/sig=(.)/, (_m, c: string) => `sig=${c === 'A' ? 'B' : 'A'}`);
      const stretched = url.replace(/exp=(\d+)/, (_m, s: string) => `exp=${Number(s) + 3600}`);
      return { url, altered: await put(altered), stretched: await put(stretched) };
    }, vaultId);
    expect(outcome.url.startsWith('https://127.0.0.1:')).toBe(true);
    expect([outcome.altered, outcome.stretched]).toEqual([403, 403]);
    await service.control('/__test/clock', { offset_ms: 11 * 60 * 1000 });
    try {
      const expired = await page.evaluate(
        (url) => fetch(url, { method: 'PUT', headers: { 'Content-Type': 'application/octet-stream' }, body: new Uint8Array(5) }).then((r) => r.status),
        outcome.url,
      );
      expect(expired).toBe(403);
    } finally {
      await service.control('/__test/clock', { offset_ms: 0 });
    }
    expect(stored_files()).toBe(before);
  });

  it('serves an uploaded HTML page as a download, never as a page of this origin', async () => {
    const served = await page.evaluate(async (vault) => {
      const { attachments } = window.zevAttachments;
      const html = new TextEncoder().encode('<html><script>window.parent.hacked = true</script></html>');
      const { blob_id } = await attachments.upload_vault_blob(vault, html);
      const url = await attachments.get_vault_blob_url(blob_id, 'text/html');
      const res = await fetch(url);
      return { type: res.headers.get('content-type'), disposition: res.headers.get('content-disposition'), sniff: res.headers.get('x-content-type-options') };
    }, vaultId);
    expect(served).toEqual({ type: 'application/octet-stream', disposition: 'attachment', sniff: 'nosniff' });
  });
});
