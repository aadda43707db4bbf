// Two people who are each other's contacts, each in their own browser against the local service:
// one opens the chat from the sidebar and writes, the other sees the chat rise in the sidebar,
// opens it and reads the text; the first forwards the answer into a vault of her own. Screens of
// the chat as they see it, wide and narrow, both themes. Then two new people take the app's whole
// road, with the steps the desktop host's road takes too.
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { composer_under_dialog, contact_row, forward_to_vault, message_row, open_chat, send_text, walk_main_road, type Road } from '../support/mainRoad';
import { chromium_driver, click, wait_gone, wait_shown } from '../support/pageDriver';
import { openSignedIn, startAppService } from '../support/webApp';

const shotDir = process.env.ZEV_SCREENSHOT_DIR ?? join(process.env.TMPDIR ?? '/tmp', 'zev-chat-screens');

const MEDIA_ARGS = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', '--autoplay-policy=no-user-gesture-required'];
const chromium = useBrowser({ args: MEDIA_ARGS });
let service: LocalService;

beforeAll(async () => {
  service = await startAppService({ testMode: true });
});
afterAll(async () => {
  await service?.stop();
});

type Person = { username: string; email: string; password: string };

async function signed_in(person: Person, viewport: { width: number; height: number }, theme: string | null): Promise<Page> {
  const page = await openSignedIn(chromium, service.origin, person, { viewport, theme });
  await page.getByTestId('boot-overlay').waitFor({ state: 'detached', timeout: 20_000 });
  return page;
}

let pairs = 0;
async function seed_pair(): Promise<[Person, Person, string]> {
  pairs += 1;
  const names = [`anna${pairs}`, `boris${pairs}`];
  const [first, second] = names.map((username) => ({ username, email: `${username}@example.test`, password: `${username}-pass-1`, verified: true }));
  const seeded = await service.control<{ users: { token: string }[] }>('/__test/seed', { users: [first, second], contacts: [names] });
  return [first, second, seeded.users[0].token];
}

/** A vault of the first person's own, made before she signs in so her list holds it. */
async function create_vault(token: string, name: string): Promise<void> {
  const answer = await fetch(`${service.origin}/api/vaults`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ name }),
  });
  expect(answer.ok).toBe(true);
}

describe('two people writing to each other', () => {
  it.each([
    ['wide', 'basalt'],
    ['narrow', 'vessa'],
  ])('the text one sends reaches the other\'s conversation view (%s, %s)', { timeout: 150_000 }, async (layout, theme) => {
    const viewport = layout === 'wide' ? { width: 1200, height: 800 } : { width: 400, height: 800 };
    const [anna, boris, annaToken] = await seed_pair();
    if (layout === 'wide') await create_vault(annaToken, 'Архив');
    const annaPage = await signed_in(anna, viewport, theme === 'basalt' ? null : theme);
    const borisPage = await signed_in(boris, viewport, theme === 'basalt' ? null : theme);

    const [annaSide, borisSide] = [chromium_driver(annaPage, anna.username), chromium_driver(borisPage, boris.username)];
    await open_chat(annaSide, boris.username);
    await send_text(annaSide, 'Привет, <b>Борис</b>!');

    // The other side: the chat's preview appears in the sidebar, and the text in the view.
    await wait_shown(borisSide, { selector: '.contact-row .contact-row__preview', text: 'Привет' });
    await open_chat(borisSide, anna.username);
    await wait_shown(borisSide, message_row('Привет, <b>Борис</b>!'));
    expect(await borisPage.locator('.message-list b').count()).toBe(0);

    await send_text(borisSide, 'И тебе привет');
    await wait_shown(annaSide, message_row('И тебе привет'));

    // Anna keeps the answer: she forwards it into her vault, the dialog names the vault and
    // closes by itself.
    if (layout === 'wide') {
      await forward_to_vault(annaSide, 'И тебе привет', 'Архив', async () => {
        expect(await composer_under_dialog(annaSide)).toBe(true);
      });
      // Locked, the vault asks for its PIN inside the dialog, lined up with the dialog's other
      // blocks, and takes the copy once the PIN is entered.
      const vaultRow = annaPage.locator('.vault-row', { hasText: 'Архив' });
      await vaultRow.getByRole('button', { name: 'Заблокировать хранилище', exact: true }).click();
      await vaultRow.locator('input.vault-pin__input').fill('24680');
      await vaultRow.getByRole('button', { name: 'Разблокировать', exact: true }).waitFor();
      await click(annaSide, message_row('Привет, <b>Борис</b>!'));
      await click(annaSide, { selector: '.bubble__actions [role="menuitem"]', text: 'Переслать' });
      await click(annaSide, { selector: '[aria-label="Переслать сообщение"] .forward-dialog__entry', text: 'Архив' });
      const pin = annaPage.locator('[aria-label="Переслать сообщение"] input.vault-pin__input');
      const lefts = await annaPage.evaluate(() =>
        ['.forward-dialog__preview', '.forward-dialog .vault-pin__slots'].map((selector) => document.querySelector(selector)!.getBoundingClientRect().left),
      );
      expect(lefts[1]).toBe(lefts[0]);
      await pin.fill('24680');
      await pin.press('Enter');
      await wait_shown(annaSide, { selector: '.forward-dialog__done', text: 'Переслано в Архив' });
      await wait_gone(annaSide, { selector: '[aria-label="Переслать сообщение"]' });

      // A file waiting in the composer shows its whole name beside its remove button.
      await annaPage.setInputFiles('.chat-shell__composer input[type="file"]:not([accept])', {
        name: 'отчёт за квартал.txt',
        mimeType: 'text/plain',
        buffer: Buffer.from('итоги'),
      });
      const draftName = annaPage.locator('.chat-shell__draft-file span[dir="auto"]');
      const draftRemove = annaPage.locator('.chat-shell__draft-file .chat-shell__draft-remove');
      const [nameBox, removeBox] = [await draftName.boundingBox(), await draftRemove.boundingBox()];
      expect(nameBox!.x + nameBox!.width).toBeLessThanOrEqual(removeBox!.x);
      await draftRemove.click();
      await annaPage.locator('.chat-shell__attachment-draft').waitFor({ state: 'detached' });
    }

    await annaPage.screenshot({ path: join(shotDir, `app-${layout}-${theme}-sender.png`) });
    await borisPage.screenshot({ path: join(shotDir, `app-${layout}-${theme}-receiver.png`) });

    // Anna ends the contact from the chat's menu: her pane leaves the chat, and neither side
    // lists the other any more.
    if (layout === 'wide') {
      const asked = new Promise<string>((resolve) => annaPage.once('dialog', (dialog) => void dialog.accept().then(() => resolve(dialog.message()))));
      await annaPage.getByRole('button', { name: 'Меню чата' }).click();
      await annaPage.getByRole('menuitem', { name: 'Удалить из контактов' }).click();
      expect(await asked).toBe(`Удалить @${boris.username} из контактов?`);
      await annaPage.locator('.chat-shell--empty').waitFor();
      await wait_gone(annaSide, contact_row(boris.username));
      await wait_gone(borisSide, contact_row(anna.username));
    }
    await annaPage.context().close();
    await borisPage.context().close();
  });
});

describe('two new people on the whole road', () => {
  let road: Road;
  // Each person has a browser of their own, as two people do: a page behind another one in the
  // same browser has its timers slowed, which the held recording button waits on.
  let borisBrowser: Browser;
  beforeAll(async () => {
    borisBrowser = await launchBrowser({ args: MEDIA_ARGS });
    const open = async (browser: Pick<Browser, 'newContext'>) => {
      const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
      const page = await context.newPage();
      await page.goto(`${service.origin}/`);
      return page;
    };
    const [annaPage, borisPage] = await Promise.all([open(chromium.browser()), open(borisBrowser)]);
    road = {
      service,
      anna: chromium_driver(annaPage, 'anna'),
      boris: chromium_driver(borisPage, 'boris'),
      people: {
        anna: { username: 'road_anna', email: 'road.anna@example.test', password: 'road-anna-1' },
        boris: { username: 'road_boris', email: 'road.boris@example.test', password: 'road-boris-1' },
      },
    };
  });
  afterAll(async () => {
    await borisBrowser?.close();
  });
  walk_main_road(() => road);
});
