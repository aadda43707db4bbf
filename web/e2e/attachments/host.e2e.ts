// A vault's files and its lock inside the real desktop host, against the local service on the
// build's fixed origins (the API, and the storage over TLS with the development certificate the
// host pins). The app is signed in through its welcome screen; the attachment steps run from the
// attachments test bundle loaded into that page, where the PUT goes through the host's HTTP
// service to the storage origin its scope opens instead of through XHR.
//
// Binds the API and storage ports: run under the host end-to-end lock.
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { loadBuildSettings } from '../../buildSettings';
import { page_bundle } from '../conversation/hostPage';
import { devCertificate } from '../support/devCertificate';
import { host_binary, launchHost, type HostHandle } from '../support/host';
import { startLocalService, type LocalService } from '../support/localService';
import { fill_selected } from '../support/pageInput';
import { signInHost } from '../support/webApp';
import { set_vault_autolock } from '../vaults/autolock';
import { make_test_video } from './mediaFixtures';
import { largest_round_trip, prepared_picture, prepared_video, presigned_urls, round_trip, send_twice, stored_blob_files } from './pageSteps';

const settings = loadBuildSettings();
const apiOrigin = new URL(settings.api_origin);
const storage = new URL(settings.storage_origin);
const canRun = existsSync(host_binary()) && devCertificate() !== null && storage.protocol === 'https:';

const person = { email: 'host_files@example.test', password: 'host-files-1' };
let service: LocalService;
let host: HostHandle;
let userId: string;
let vaultId: string;
/** PUTs the page itself sent to the storage origin; the host's HTTP service sends them outside the page. */
const pagePuts: string[] = [];

type Seeded = { users: { user_id: string; token: string }[] };

beforeAll(async () => {
  if (!canRun) return;
  const bundle = page_bundle(fileURLToPath(new URL('./page/main.ts', import.meta.url)));
  service = await startLocalService({ testMode: true, port: Number(apiOrigin.port), tlsPort: Number(storage.port) });
  const seeded = await service.control<Seeded>('/__test/seed', { users: [{ username: 'host_files', ...person }] });
  userId = seeded.users[0].user_id;
  const created = await fetch(`${service.origin}/api/vaults`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${seeded.users[0].token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ name: 'Файлы' }),
  });
  vaultId = ((await created.json()) as { id: string }).id;

  host = await launchHost();
  host.page.on('Network.requestWillBeSent', (params) => {
    const request = params.request as { url: string; method: string };
    if (request.method === 'PUT' && request.url.startsWith(storage.origin)) pagePuts.push(request.url);
  });
  await host.page.send('Network.enable');
  await signInHost(host.page, person);
  await host.page.waitFor(() => document.querySelector('main.shell--main') !== null, { timeoutMs: 30_000 });
  await host.page.evaluate(await bundle);
  await host.page.waitFor(() => window.zevAttachmentsReady === true);
}, 180_000);
afterAll(async () => {
  await host?.stop();
  await service?.stop();
});

const stored_files = () => stored_blob_files(service.dataDir);
const round_trip_to_vault = (data: string) => host.page.evaluate(round_trip, { data, vault: vaultId });

/** The storage's answer to a PUT of five bytes sent the way the app sends them here: the error text, or "stored". */
const put_from_app = (url: string) =>
  host.page.evaluate(async (target: string) => {
    try {
      await window.zevAttachments.messaging.put_to_signed_url(target, new Uint8Array(5));
      return 'stored';
    } catch (error) {
      return (error as Error).message;
    }
  }, url);

describe.skipIf(!canRun)('vault files in the desktop host', () => {
  it('sends a picture, a short video and a 25 MB file up through presign and gets them back byte-identical', async () => {
    expect(await host.page.evaluate(() => typeof (window as unknown as { __ZEV_HOST__?: unknown }).__ZEV_HOST__)).toBe('object');
    const image = await round_trip_to_vault(await host.page.evaluate(prepared_picture));
    expect(image.identical).toBe(true);
    expect(image.phases).toEqual(expect.arrayContaining(['uploading', 'verifying']));

    const video = await host.page.evaluate(prepared_video, { clip: make_test_video().toString('base64') });
    expect(video.mime).toBe('video/mp4');
    expect((await round_trip_to_vault(video.data)).identical).toBe(true);

    expect(await host.page.evaluate(largest_round_trip, { vault: vaultId })).toEqual({ size: 26_214_400, same: true });
    expect(pagePuts).toEqual([]);
  }, 180_000);

  it('keeps the same file sent twice once on disk', async () => {
    expect(await send_twice(round_trip_to_vault, service.dataDir)).toEqual({ ownIds: true, identical: true, filesAdded: 1 });
  });

  it('is refused with 403 for an altered or expired storage URL, and nothing is stored', async () => {
    const before = stored_files();
    const urls = await host.page.evaluate(presigned_urls, { api: service.origin, vault: vaultId });
    expect(new URL(urls.url).origin).toBe(storage.origin);
    const refused = 'хранилище отклонило загрузку (403)';
    expect([await put_from_app(urls.altered), await put_from_app(urls.stretched)]).toEqual([refused, refused]);
    await service.control('/__test/clock', { offset_ms: 11 * 60 * 1000 });
    try {
      expect(await put_from_app(urls.url)).toBe(refused);
    } finally {
      await service.control('/__test/clock', { offset_ms: 0 });
    }
    expect(stored_files()).toBe(before);
  });
});

describe.skipIf(!canRun)('a locked vault in the desktop host', () => {
  // Hashing a PIN on a busy machine can take seconds: waits for states are generous.
  const WAIT_MS = 30_000;

  it('locks with a new PIN, refuses a wrong PIN, opens with the right one and locks again by itself', async () => {
    const page = host.page;
    // Auto-lock after three seconds; the app reads the period when it starts.
    await page.evaluate(set_vault_autolock, { database: `quen-user-${userId}`, minutes: 0.05 });
    await page.evaluate(() => {
      (window as unknown as { staleDocument: boolean }).staleDocument = true;
      location.reload();
    });
    await page.waitFor(() => !('staleDocument' in window) && document.querySelector('main.shell--main') !== null, { timeoutMs: 30_000 });
    const row = `.vault-row[data-vault-id="${vaultId}"]`;
    const pin = `${row} input.vault-pin__input`;
    const press = (label: string) =>
      page.waitFor((at: string, name: string) => {
        const button = document.querySelector<HTMLButtonElement>(`${at} button[aria-label="${name}"]`);
        button?.click();
        return Boolean(button);
      }, { args: [row, label], timeoutMs: WAIT_MS });
    const obscured = () => page.evaluate((at: string) => document.querySelector(`${at} .vault-row__name`)!.classList.contains('vault-title-obscured'), row);
    const pin_label = () => page.evaluate((at: string) => document.querySelector(at)?.getAttribute('aria-label') ?? null, pin);

    await press('Заблокировать хранилище');
    await page.waitFor((at: string) => document.querySelector(at) !== null, { args: [pin], timeoutMs: WAIT_MS });
    expect(await pin_label()).toBe('Задайте пин-код для блокировки');
    expect(await page.evaluate(fill_selected, pin, '24680')).toBe(true);
    await page.waitFor((at: string) => document.querySelector(`${at} button[aria-label="Разблокировать"]`) !== null, { args: [row], timeoutMs: WAIT_MS });
    expect(await obscured()).toBe(true);

    await page.evaluate((at: string) => document.querySelector<HTMLElement>(`${at} .vault-row__main`)!.click(), row);
    await page.waitFor((at: string) => document.querySelector(at) !== null, { args: [pin], timeoutMs: WAIT_MS });
    expect(await pin_label()).toBe('Введите пин-код');
    await page.evaluate(fill_selected, pin, '11111');
    await page.waitFor((at: string) => document.querySelector(`${at} .vault-pin__label`)?.textContent === 'Неверный пин-код', { args: [row], timeoutMs: WAIT_MS });
    expect(await obscured()).toBe(true);

    // The field takes digits again once the refused check has finished and emptied it.
    await page.waitFor((at: string) => document.querySelector<HTMLInputElement>(at)?.value === '', { args: [pin], timeoutMs: WAIT_MS });
    await page.evaluate(fill_selected, pin, '24680');
    // Read in the same look as the button, so the short auto-lock period cannot pass in between.
    const opened = await page.waitFor(
      (at: string) =>
        document.querySelector(`${at} button[aria-label="Заблокировать"]`) && {
          obscured: document.querySelector(`${at} .vault-row__name`)!.classList.contains('vault-title-obscured'),
          asksPin: document.querySelector(`${at} input.vault-pin__input`) !== null,
        },
      { args: [row], timeoutMs: WAIT_MS },
    );
    expect(opened).toEqual({ obscured: false, asksPin: false });

    // The period runs out: the vault closes again without anyone touching it.
    await page.waitFor((at: string) => document.querySelector(`${at} button[aria-label="Разблокировать"]`) !== null, { args: [row], timeoutMs: WAIT_MS });
    expect(await obscured()).toBe(true);
  }, 180_000);
});
