// The sidebar's studios as a user meets them (web/dist from the local service, Debian's
// Chromium): create two, rename one, choose the other, delete the active one and see the
// service hand the active mark to the one left; a name the service refuses shows its code in
// the section. Choosing a studio opens the main AI bot's chat.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { openSignedIn, startAppService } from '../support/webApp';

const chromium = useBrowser();
let service: LocalService;
const SHOTS = process.env.ZEV_E2E_SHOTS;

type Seeded = { users: { user_id: string; token: string }[] };
type Listed = { studios: { name: string; is_default: boolean }[] };

beforeAll(async () => {
  service = await startAppService({ testMode: true });
});
afterAll(async () => {
  await service?.stop();
});

const section = (page: Page) => page.locator('#sidebar-section-studios');
const row = (page: Page, name: string) => section(page).locator('.studio-row', { has: page.locator('.studio-row__name', { hasText: new RegExp(`^${name}$`) }) });
const activeName = (page: Page) => section(page).locator('.studio-row[data-active="true"] .studio-row__name').textContent();
const selectedName = (page: Page) => section(page).locator('.studio-row[aria-current="true"] .studio-row__name').textContent();

async function create(page: Page, name: string) {
  await section(page).getByRole('button', { name: 'Меню раздела Студии' }).click();
  await page.getByRole('menuitem', { name: 'Новая студия' }).click();
  await section(page).getByPlaceholder('название студии…').fill(name);
  await section(page).getByRole('button', { name: 'OK', exact: true }).click();
  await row(page, name).waitFor();
}

async function rowAction(page: Page, name: string, action: 'Переименовать' | 'Удалить', answer: string | true) {
  page.once('dialog', (dialog) => void (answer === true ? dialog.accept() : dialog.accept(answer)));
  await row(page, name).getByRole('button', { name: `Действия: ${name}` }).click();
  await page.getByRole('menuitem', { name: action }).click();
}

describe('studios in the sidebar', () => {
  it('are created, renamed, chosen and deleted, the newest remaining one taking over the active mark', async () => {
    const seeded = await service.control<Seeded>('/__test/seed', {
      users: [{ username: 'studio_sima', email: 'studio_sima@example.test', password: 'studio-pass-1' }],
    });
    const { token } = seeded.users[0];
    const listed = async () => {
      const answer = await fetch(`${service.origin}/api/studio/studios`, { headers: { Authorization: `Bearer ${token}` } });
      return ((await answer.json()) as Listed).studios.map((studio) => (studio.is_default ? `*${studio.name}` : studio.name));
    };

    const page = await openSignedIn(chromium, service.origin, { email: 'studio_sima@example.test', password: 'studio-pass-1' }, { viewport: { width: 1200, height: 800 } });
    await section(page).getByText('Нет студий.').waitFor();

    await create(page, 'Первая');
    await create(page, 'Вторая');
    await expect.poll(() => activeName(page)).toBe('Вторая');
    await expect.poll(() => selectedName(page)).toBe('Вторая');
    // The studio works in the main AI bot's chat, which the content pane now shows.
    await page.locator('.chat-pane').getByText('Вирт ¤').first().waitFor();
    expect(await listed()).toEqual(['Первая', '*Вторая']);

    await rowAction(page, 'Вторая', 'Переименовать', 'Эскизы');
    await row(page, 'Эскизы').waitFor();

    await row(page, 'Первая').click();
    await expect.poll(() => activeName(page)).toBe('Первая');
    await expect.poll(() => selectedName(page)).toBe('Первая');
    await expect.poll(listed).toEqual(['*Первая', 'Эскизы']);
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/studios-wide.png` });

    await rowAction(page, 'Первая', 'Удалить', true);
    await expect.poll(() => section(page).locator('.studio-row').count()).toBe(1);
    await expect.poll(() => activeName(page)).toBe('Эскизы');
    await expect.poll(() => selectedName(page)).toBe('Эскизы');
    expect(await listed()).toEqual(['*Эскизы']);

    // A name longer than the service takes: its refusal shows in the section, nothing changes.
    await rowAction(page, 'Эскизы', 'Переименовать', 'я'.repeat(129));
    await section(page).getByRole('alert').getByText('INVALID_INPUT').waitFor();
    expect(await listed()).toEqual(['*Эскизы']);
    await page.context().close();
  });

  it('look right narrow and in the other theme', async () => {
    if (!SHOTS) return;
    const seeded = await service.control<Seeded>('/__test/seed', {
      users: [{ username: 'studio_nina', email: 'studio_nina@example.test', password: 'studio-pass-2' }],
    });
    for (const name of ['Портреты <b>ночь</b>', 'Очень длинное название студии, которое не помещается в строку']) {
      await fetch(`${service.origin}/api/studio/studios`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${seeded.users[0].token}`, 'Content-Type': 'application/json' },
        body: JSON.stringify({ name }),
      });
    }
    const person = { email: 'studio_nina@example.test', password: 'studio-pass-2' };
    for (const [theme, width] of [['vessa', 1200], ['basalt', 400], ['vessa', 400]] as const) {
      const page = await openSignedIn(chromium, service.origin, person, { viewport: { width, height: 800 }, theme });
      await section(page).locator('.studio-row').nth(1).waitFor();
      await page.locator('.boot-screen').waitFor({ state: 'detached' });
      await page.screenshot({ path: `${SHOTS}/studios-${theme}-${width}.png` });
      await page.context().close();
    }
  });
});
