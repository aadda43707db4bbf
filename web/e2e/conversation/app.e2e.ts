// Two people who are each other's contacts, each in their own browser against the local service:
// one opens the chat from the sidebar and writes, the other sees the chat rise in the sidebar,
// opens it and reads the text; the first forwards the answer into a vault of her own. Screens of
// the chat as they see it, wide and narrow, both themes.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { openSignedIn, startAppService } from '../support/webApp';

const shotDir = process.env.ZEV_SCREENSHOT_DIR ?? join(process.env.TMPDIR ?? '/tmp', 'zev-chat-screens');

const chromium = useBrowser();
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

    await annaPage.locator('.contact-row', { hasText: `@${boris.username}` }).click();
    await annaPage.locator('.chat-head__title', { hasText: `@${boris.username}` }).waitFor();
    await annaPage.locator('.chat-shell__composer-input').click();
    await annaPage.keyboard.type('Привет, <b>Борис</b>!');
    await annaPage.keyboard.press('Enter');
    await annaPage.locator('.message-list__row', { hasText: 'Привет, <b>Борис</b>!' }).waitFor();

    // The other side: the chat's preview appears in the sidebar, and the text in the view.
    const row = borisPage.locator('.contact-row', { hasText: `@${anna.username}` });
    await row.locator('.contact-row__preview', { hasText: 'Привет' }).waitFor({ timeout: 20_000 });
    await row.click();
    const received = borisPage.locator('.message-list__row', { hasText: 'Привет, <b>Борис</b>!' });
    await received.waitFor({ timeout: 20_000 });
    expect(await borisPage.locator('.message-list b').count()).toBe(0);

    await borisPage.locator('.chat-shell__composer-input').click();
    await borisPage.keyboard.type('И тебе привет');
    await borisPage.keyboard.press('Enter');
    await annaPage.locator('.message-list__row', { hasText: 'И тебе привет' }).waitFor({ timeout: 20_000 });

    if (layout === 'wide') {
      // Anna keeps the answer: she forwards it into her vault, the dialog names the vault and
      // closes by itself.
      await annaPage.locator('.message-list__row', { hasText: 'И тебе привет' }).locator('.bubble__content').click();
      await annaPage.getByRole('menuitem', { name: 'Переслать' }).click();
      const dialog = annaPage.getByRole('dialog', { name: 'Переслать сообщение' });
      await dialog.locator('.forward-dialog__entry', { hasText: 'Архив' }).click();
      await dialog.getByText('Переслано в Архив').waitFor();
      await dialog.waitFor({ state: 'detached' });
    }

    await annaPage.screenshot({ path: join(shotDir, `app-${layout}-${theme}-sender.png`) });
    await borisPage.screenshot({ path: join(shotDir, `app-${layout}-${theme}-receiver.png`) });
    await annaPage.context().close();
    await borisPage.context().close();
  });
});
