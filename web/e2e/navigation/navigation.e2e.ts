// Navigation in Debian's Chromium on a narrow window against the local service: Back steps out
// of the screens and overlays one at a time, a deep link opens its chat after sign-in, and a link
// in a message opens outside the app once while hostile texts stay text.
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import { startLocalService, type LocalService } from '../support/localService';

const repoRoot = resolve(fileURLToPath(new URL('../../..', import.meta.url)));
const webDist = process.env.ZEV_WEB_DIST || join(repoRoot, 'web', 'dist');
const NARROW = { width: 400, height: 800 };
const OUTSIDE = 'https://news.example.org/today';
const HOSTILE = ['javascript:alert(1)', 'data:text/html,<script>alert(2)</script>', '<a href="javascript:alert(3)">жми</a><img src=x onerror=alert(4)>'];

const chromium = useBrowser();
let service: LocalService;
type Person = { username: string; email: string; password: string; user_id: string };
let anna: Person;
let boris: Person;
/** Anna's narrow tab, shared by the cases that start from her chat list. */
let annaPage: Page;
const dialogs: string[] = [];

/** A small valid PNG (one colour), so the picture goes the whole way through the app. */
function png(width: number, height: number): Buffer {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes: Buffer) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width * 3, 0x4a)]);
  const pixels = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header), chunk('IDAT', deflateSync(pixels)), chunk('IEND', Buffer.alloc(0))]);
}

async function sign_in(page: Page, person: Person): Promise<void> {
  await page.getByRole('tab', { name: 'Вход' }).click();
  await page.locator('input[name="email"]').fill(person.email);
  await page.locator('input[name="password"]').fill(person.password);
  await page.getByRole('button', { name: 'Войти', exact: true }).click();
  await page.getByTestId('boot-overlay').waitFor({ state: 'detached', timeout: 20_000 });
}

async function open_signed_in(person: Person, viewport: { width: number; height: number }, address = '/'): Promise<Page> {
  const context = await chromium.context({ viewport });
  // Nothing may leave for the outside world: outside pages answer from here.
  await context.route(/^https?:\/\/[^/]*example\.org\//, (route) => route.fulfill({ status: 200, contentType: 'text/html', body: '<title>outside</title>' }));
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error(`[${person.username}] page error:`, error.message));
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    void dialog.dismiss();
  });
  await page.goto(`${service.origin}${address}`);
  await sign_in(page, person);
  return page;
}

const nav_state = (page: Page) => page.evaluate(() => (window.history.state as Record<string, unknown> | null)?.quenNav ?? null);
const back = (page: Page) => page.evaluate(() => window.history.back());
const chat_title = (page: Page, person: Person) => page.locator('.chat-head__title', { hasText: `@${person.username}` });
const contact_row = (page: Page, person: Person) => page.locator('.contact-row', { hasText: `@${person.username}` });

beforeAll(async () => {
  if (!existsSync(join(webDist, 'index.html'))) throw new Error(`no web build at ${webDist}`);
  service = await startLocalService({ testMode: true, args: ['--web', webDist] });
  const names = ['nav_anna', 'nav_boris'];
  const users = names.map((username) => ({ username, email: `${username}@example.test`, password: `${username}-pass-1`, verified: true }));
  const seeded = await service.control<{ users: Array<{ user_id: string }> }>('/__test/seed', { users, contacts: [names] });
  [anna, boris] = users.map((user, index) => ({ ...user, user_id: seeded.users[index].user_id }));

  // Boris writes to Anna from a wide window: a picture, an outside link and hostile texts.
  const borisPage = await open_signed_in(boris, { width: 1200, height: 800 });
  await contact_row(borisPage, anna).click();
  await chat_title(borisPage, anna).waitFor();
  await borisPage.locator('input[type="file"][accept="image/*"]').setInputFiles({ name: 'picture.png', mimeType: 'image/png', buffer: png(64, 48) });
  await borisPage.getByRole('dialog', { name: 'Фото' }).getByRole('button', { name: 'Отправить' }).click();
  await borisPage.getByRole('button', { name: 'Отправить', exact: true }).click();
  await borisPage.locator('.message-list__row .image-card').waitFor({ timeout: 20_000 });
  for (const text of [...HOSTILE, `Новости: ${OUTSIDE}`]) {
    await borisPage.locator('.chat-shell__composer-input').click();
    await borisPage.keyboard.insertText(text);
    await borisPage.keyboard.press('Enter');
    await borisPage.locator('.message-list__row', { hasText: text.slice(0, 12) }).first().waitFor();
  }
  // A row shows while it is still on its way: close the page only once the service has them all.
  await borisPage.waitForFunction(
    () => ![...document.querySelectorAll('.message-list .bubble__status .mask-icon')].some((icon) => /circle-small|clock/.test(icon.getAttribute('style') ?? '')),
    undefined,
    { timeout: 20_000 },
  );
  await borisPage.context().close();

  annaPage = await open_signed_in(anna, NARROW);
  await contact_row(annaPage, boris).locator('.contact-row__preview', { hasText: 'Новости' }).waitFor({ timeout: 20_000 });
}, 120_000);

afterAll(async () => {
  await service?.stop();
});

describe('navigation on a narrow window', () => {
  it('Back closes the profile, then the picture, then the chat, one step at a time', async () => {
    const page = annaPage;
    await contact_row(page, boris).click();
    await chat_title(page, boris).waitFor();
    expect(await nav_state(page)).toBe('chat');

    await page.locator('.chat-head__avatar-button').click();
    const profile = page.getByRole('dialog', { name: 'Профиль' });
    await profile.waitFor();
    await back(page);
    await profile.waitFor({ state: 'detached' });
    await expect.poll(() => chat_title(page, boris).isVisible()).toBe(true);

    await page.getByRole('button', { name: 'Открыть изображение крупнее' }).click();
    const viewer = page.getByLabel('Просмотр изображения');
    await viewer.waitFor();
    await back(page);
    await viewer.waitFor({ state: 'detached' });
    await expect.poll(() => chat_title(page, boris).isVisible()).toBe(true);

    await back(page);
    await contact_row(page, boris).waitFor();
    expect(await chat_title(page, boris).count()).toBe(0);
    expect(await nav_state(page)).toBeNull();
    expect(new URL(page.url()).pathname).toBe('/');
  });

  it('a link in a message opens outside the app once; hostile texts stay text and run nothing', async () => {
    const page = annaPage;
    await contact_row(page, boris).click();
    await chat_title(page, boris).waitFor();
    const context: BrowserContext = page.context();
    const opened: Page[] = [];
    context.on('page', (tab) => opened.push(tab));

    const links = page.locator('.message-list a.bubble__link');
    await expect.poll(() => links.evaluateAll((anchors) => anchors.map((a) => a.getAttribute('href')))).toEqual([OUTSIDE]);
    expect(await page.locator('.message-list a[href^="javascript:"], .message-list a[href^="data:"], .message-list img[src="x"]').count()).toBe(0);
    for (const text of HOSTILE) await page.locator('.message-list__row', { hasText: text }).first().waitFor();

    const popup = context.waitForEvent('page');
    await links.first().click();
    const tab = await popup;
    await tab.waitForLoadState();
    expect(tab.url()).toBe(OUTSIDE);
    expect(opened).toHaveLength(1);
    expect(page.url()).toBe(`${service.origin}/`);
    await chat_title(page, boris).waitFor();
    await tab.close();

    // Clicking the hostile texts themselves does nothing either.
    for (const text of HOSTILE) {
      const bubble = page.locator('.message-list__row', { hasText: text }).first().locator('.bubble__text');
      // A click opens the message's own menu; the second closes it, so it covers no other row.
      await bubble.click();
      await bubble.click();
    }
    expect(opened).toHaveLength(1);
    expect(dialogs).toEqual([]);
    await back(page);
    await contact_row(page, boris).waitFor();
  });

  it('a deep link opens the named chat once the user has signed in, and Back returns to the list', async () => {
    const page = await open_signed_in(anna, NARROW, `/?openDmPeer=${boris.user_id}&from=mail`);
    await chat_title(page, boris).waitFor({ timeout: 20_000 });
    expect(new URL(page.url()).search).toBe('?from=mail');
    expect(await nav_state(page)).toBe('chat');
    await back(page);
    await contact_row(page, boris).waitFor();
    expect(await chat_title(page, boris).count()).toBe(0);
    await page.context().close();
  });
});
