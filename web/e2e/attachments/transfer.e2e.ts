// Attachments through the client's own transfer code in Debian's Chromium against the local
// service: presign → PUT to the TLS storage listener → confirm, and back by authorised GET.
// The page is served by the service itself, so the app's API origin is the service.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import { startLocalService, type LocalService } from '../support/localService';
import { make_test_video } from './mediaFixtures';
import { largest_round_trip, prepared_picture, prepared_video, presigned_urls, round_trip, send_twice, stored_blob_files } from './pageSteps';
import { startAttachmentsPage } from './testPage';

const browser = useBrowser();
let site: Awaited<ReturnType<typeof startAttachmentsPage>>;
let service: LocalService;
let page: Page;
let vaultId: string;

type Seeded = { users: { user_id: string; token: string }[] };

const stored_files = () => stored_blob_files(service.dataDir);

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
  vaultId = await page.evaluate(async () => (await window.zevAttachments.messaging.vault_api.create('Файлы', 'notes'))!.id);
}, 120_000);
afterAll(async () => {
  await service?.stop();
  await site?.stop();
});

const round_trip_to_vault = (data: string) => page.evaluate(round_trip, { data, vault: vaultId });

describe('attachments through the local service in Chromium', () => {
  it('sends a picture, a short video and a 25 MB file up through presign and gets them back byte-identical', async () => {
    const picture = await page.evaluate(prepared_picture);
    const image = await round_trip_to_vault(picture);
    expect(image.identical).toBe(true);
    expect(image.phases).toEqual(expect.arrayContaining(['uploading', 'verifying']));

    const video = await page.evaluate(prepared_video, { clip: make_test_video().toString('base64') });
    expect(video.mime).toBe('video/mp4');
    expect((await round_trip_to_vault(video.data)).identical).toBe(true);

    const large = await page.evaluate(largest_round_trip, { vault: vaultId });
    expect(large).toEqual({ size: 26_214_400, same: true });
  }, 180_000);

  it('keeps the same file sent twice once on disk', async () => {
    expect(await send_twice(round_trip_to_vault, service.dataDir)).toEqual({ ownIds: true, identical: true, filesAdded: 1 });
  });

  it('refuses an altered or expired storage URL with 403 and stores nothing', async () => {
    const before = stored_files();
    const urls = await page.evaluate(presigned_urls, { api: service.origin, vault: vaultId });
    const put = (url: string) =>
      page.evaluate(
        (target) => fetch(target, { method: 'PUT', headers: { 'Content-Type': 'application/octet-stream' }, body: new Uint8Array(5) }).then((r) => r.status),
        url,
      );
    const outcome = { url: urls.url, altered: await put(urls.altered), stretched: await put(urls.stretched) };
    expect(outcome.url.startsWith('https://127.0.0.1:')).toBe(true);
    expect([outcome.altered, outcome.stretched]).toEqual([403, 403]);
    await service.control('/__test/clock', { offset_ms: 11 * 60 * 1000 });
    try {
      const expired = await put(outcome.url);
      expect(expired).toBe(403);
    } finally {
      await service.control('/__test/clock', { offset_ms: 0 });
    }
    expect(stored_files()).toBe(before);
  });

  it('serves an uploaded HTML page as a download, never as a page of this origin', async () => {
    const served = await page.evaluate(async (vault) => {
      const { messaging } = window.zevAttachments;
      const html = new TextEncoder().encode('<html><script>window.parent.hacked = true</script></html>');
      const { blob_id } = await messaging.upload_vault_blob(vault, html);
      const url = await messaging.get_vault_blob_url(blob_id, 'text/html');
      const res = await fetch(url);
      return { type: res.headers.get('content-type'), disposition: res.headers.get('content-disposition'), sniff: res.headers.get('x-content-type-options') };
    }, vaultId);
    expect(served).toEqual({ type: 'application/octet-stream', disposition: 'attachment', sniff: 'nosniff' });
  });
});
