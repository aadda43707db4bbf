// The vault lock as a user meets it in the whole app (web/dist from the local service, Debian's
// Chromium): the lock button asks for a new PIN and locks, a locked vault asks for the PIN,
// refuses a wrong one, opens with the right one, and locks itself again after the auto-lock
// period, but not while the user types in it. The period is a per-user setting in the user's
// database; a short one keeps it quick.
// An open vault's header names it and shows its icon, and follows the menu's rename and icon.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { signIn, startAppService } from '../support/webApp';
import { set_vault_autolock } from './autolock';

const chromium = useBrowser();
let service: LocalService;

type Seeded = { users: { user_id: string; token: string }[] };

beforeAll(async () => {
  service = await startAppService({ testMode: true });
});
afterAll(async () => {
  await service?.stop();
});

describe('a locked vault in the app', () => {
  it('locks with a new PIN, refuses a wrong PIN, opens with the right one and locks again by itself', async () => {
    const seeded = await service.control<Seeded>('/__test/seed', {
      users: [{ username: 'vault_vera', email: 'vault_vera@example.test', password: 'vault-pass-1' }],
    });
    const { user_id: userId, token } = seeded.users[0];
    const created = await fetch(`${service.origin}/api/vaults`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ name: 'Дневник <b>жирный</b>' }),
    });
    const vaultId = ((await created.json()) as { id: string }).id;

    const page = await (await chromium.context({ viewport: { width: 1200, height: 800 } })).newPage();
    await page.goto(`${service.origin}/`);
    await signIn(page, { email: 'vault_vera@example.test', password: 'vault-pass-1' });
    await page.locator('main.shell--main').waitFor();
    // Auto-lock after three seconds, written where the settings screen keeps it; read at start.
    await page.evaluate(set_vault_autolock, { database: `quen-user-${userId}`, minutes: 0.05 });
    await page.reload();
    await page.locator('main.shell--main').waitFor();

    const row = page.locator(`.vault-row[data-vault-id="${vaultId}"]`);
    const name = row.locator('.vault-row__name');
    await expect.poll(() => name.textContent()).toBe('Дневник <b>жирный</b>');
    expect(await row.locator('b').count()).toBe(0);

    await row.getByRole('button', { name: 'Заблокировать хранилище', exact: true }).click();
    const pin = row.locator('input.vault-pin__input');
    expect(await pin.getAttribute('aria-label')).toBe('Задайте пин-код для блокировки');
    await pin.fill('24680');
    await row.getByRole('button', { name: 'Разблокировать', exact: true }).waitFor();
    await expect.poll(() => name.getAttribute('class')).toContain('vault-title-obscured');
    const stored = await fetch(`${service.origin}/api/vaults`, { headers: { Authorization: `Bearer ${token}` } });
    expect(((await stored.json()) as { locked: boolean }[])[0].locked).toBe(true);

    await row.locator('.vault-row__main').click();
    expect(await pin.getAttribute('aria-label')).toBe('Введите пин-код');
    await pin.fill('11111');
    await row.getByText('Неверный пин-код').waitFor();
    expect(await name.getAttribute('class')).toContain('vault-title-obscured');

    // The field takes digits again once the refused check has finished and emptied it.
    await expect.poll(() => pin.inputValue()).toBe('');
    await pin.fill('24680');
    await row.getByRole('button', { name: 'Заблокировать', exact: true }).waitFor();
    expect(await name.getAttribute('class')).not.toContain('vault-title-obscured');
    expect(await row.locator('input.vault-pin__input').count()).toBe(0);

    // The period runs out: the vault closes again without anyone touching it.
    await row.getByRole('button', { name: 'Разблокировать', exact: true }).waitFor({ timeout: 15_000 });
    expect(await name.getAttribute('class')).toContain('vault-title-obscured');
    await page.context().close();
  });

  it('stays open while the user types in it, and locks once the typing stops', async () => {
    const seeded = await service.control<Seeded>('/__test/seed', {
      users: [{ username: 'vault_tim', email: 'vault_tim@example.test', password: 'vault-pass-3' }],
    });
    const { user_id: userId, token } = seeded.users[0];
    const created = await fetch(`${service.origin}/api/vaults`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ name: 'Черновики' }),
    });
    const vaultId = ((await created.json()) as { id: string }).id;
    const page = await (await chromium.context({ viewport: { width: 1200, height: 800 } })).newPage();
    await page.goto(`${service.origin}/`);
    await signIn(page, { email: 'vault_tim@example.test', password: 'vault-pass-3' });
    await page.locator('main.shell--main').waitFor();
    await page.evaluate(set_vault_autolock, { database: `quen-user-${userId}`, minutes: 0.05 });
    await page.reload();
    await page.locator('main.shell--main').waitFor();

    const row = page.locator(`.vault-row[data-vault-id="${vaultId}"]`);
    await row.getByRole('button', { name: 'Заблокировать хранилище', exact: true }).click();
    await row.locator('input.vault-pin__input').fill('13579');
    await row.getByRole('button', { name: 'Разблокировать', exact: true }).waitFor();
    await row.locator('.vault-row__main').click();
    await row.locator('input.vault-pin__input').fill('13579');
    await row.getByRole('button', { name: 'Заблокировать', exact: true }).waitFor();
    await row.locator('.vault-row__main').click();
    const input = page.locator('.chat-shell__composer-input');
    await input.click();

    // A keystroke every second for twice the three-second period: every one counts as activity.
    const started = Date.now();
    for (const letter of 'заметкадлинная') {
      await page.keyboard.type(letter);
      await page.waitForTimeout(450);
    }
    expect(Date.now() - started).toBeGreaterThan(6_000);
    expect(await row.getByRole('button', { name: 'Заблокировать', exact: true }).count()).toBe(1);
    expect(await input.textContent()).toBe('заметкадлинная');

    // Left alone, it locks after the period and the open vault closes.
    await row.getByRole('button', { name: 'Разблокировать', exact: true }).waitFor({ timeout: 15_000 });
    await input.waitFor({ state: 'detached' });
    await page.context().close();
  });

  it('pins a vault to the top with the row button on a wide window; a narrow one folds the section and pins by its menu', async () => {
    const seeded = await service.control<Seeded>('/__test/seed', {
      users: [{ username: 'vault_pia', email: 'vault_pia@example.test', password: 'vault-pass-2' }],
    });
    const { token } = seeded.users[0];
    for (const name of ['Альфа', 'Бета']) {
      const created = await fetch(`${service.origin}/api/vaults`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
        body: JSON.stringify({ name }),
      });
      expect(created.status).toBe(200);
    }
    const person = { email: 'vault_pia@example.test', password: 'vault-pass-2' };
    const names = (page: Page) => page.locator('.vault-row .vault-row__name').allTextContents();

    const wide = await (await chromium.context({ viewport: { width: 1200, height: 800 } })).newPage();
    await wide.goto(`${service.origin}/`);
    await signIn(wide, person);
    await wide.locator('.vault-row').nth(1).waitFor();
    const [first, last] = await names(wide);
    await wide.locator('.vault-row', { hasText: last }).getByRole('button', { name: 'Закрепить хранилище', exact: true }).click();
    await expect.poll(() => names(wide), { timeout: 10_000 }).toEqual([last, first]);
    await wide.locator('.vault-row', { hasText: last }).getByRole('button', { name: 'Открепить хранилище', exact: true }).waitFor();
    expect(await wide.locator('.vault-row', { hasText: last }).locator('.vault-row__pin-mark').count()).toBe(1);
    await wide.context().close();

    // The pin is the service's: a narrow window of the same user lists it first once unfolded.
    const narrow = await (await chromium.context({ viewport: { width: 400, height: 800 } })).newPage();
    await narrow.goto(`${service.origin}/`);
    await signIn(narrow, person);
    const head = narrow.locator('#sidebar-section-vaults .sidebar-section__title');
    await narrow.locator('#sidebar-section-vaults .sidebar-section__title[aria-expanded="false"]').waitFor();
    expect(await narrow.locator('.vault-row').count()).toBe(0);
    await head.click();
    await narrow.locator('.vault-row').nth(1).waitFor();
    expect(await names(narrow)).toEqual([last, first]);
    expect(await narrow.getByRole('button', { name: 'Закрепить хранилище' }).count()).toBe(0);

    // A second pin goes under the first; unpinning the first leaves the second on top.
    await narrow.locator('.vault-row', { hasText: first }).locator('.vault-row__main').click({ button: 'right' });
    await narrow.getByRole('menuitem', { name: 'Закрепить' }).click();
    await narrow.locator('.vault-row', { hasText: first }).locator('.vault-row__pin-mark').waitFor();
    expect(await names(narrow)).toEqual([last, first]);
    await narrow.locator('.vault-row', { hasText: last }).locator('.vault-row__main').click({ button: 'right' });
    await narrow.getByRole('menuitem', { name: 'Открепить' }).click();
    await expect.poll(() => names(narrow), { timeout: 10_000 }).toEqual([first, last]);
    await narrow.context().close();
  });
});

/** A new user with one vault of that name, signed in on a wide page. */
async function signed_in_with_vault(username: string, vaultName: string): Promise<{ page: Page; vaultId: string }> {
  const email = `${username}@example.test`;
  const seeded = await service.control<Seeded>('/__test/seed', { users: [{ username, email, password: 'vault-pass-1' }] });
  const created = await fetch(`${service.origin}/api/vaults`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${seeded.users[0].token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ name: vaultName }),
  });
  const vaultId = ((await created.json()) as { id: string }).id;
  const page = await (await chromium.context({ viewport: { width: 1200, height: 800 } })).newPage();
  await page.goto(`${service.origin}/`);
  await signIn(page, { email, password: 'vault-pass-1' });
  await page.locator('main.shell--main').waitFor();
  return { page, vaultId };
}

/** Accepts the page's next dialog (with the text, for a prompt) and tells its type, text and default. */
function answer_dialog(page: Page, text?: string): Promise<[string, string, string]> {
  return new Promise((resolve) =>
    page.once('dialog', (dialog) => void dialog.accept(text).then(() => resolve([dialog.type(), dialog.message(), dialog.defaultValue()]))),
  );
}

describe('an open vault\'s conversation', () => {
  it('names the vault with its icon in the header and follows a rename, a new icon and the removal', async () => {
    const { page, vaultId } = await signed_in_with_vault('vault_header', 'Заметки <i>дня</i>');
    await page.locator(`.vault-row[data-vault-id="${vaultId}"] .vault-row__main`).click();
    const title = page.locator('.chat-head__title');
    const icon = page.locator('.chat-head__avatar--icon .mask-icon');
    await expect.poll(() => title.textContent()).toBe('Заметки <i>дня</i>');
    expect(await title.getAttribute('title')).toBe('Заметки <i>дня</i>');
    expect(await icon.getAttribute('style')).toContain('/emoji/vault.svg');

    const choose = async (item: string) => {
      await page.getByRole('button', { name: 'Меню чата' }).click();
      await page.getByRole('menuitem', { name: item }).click();
    };
    const prompted = answer_dialog(page, 'Очень длинное имя хранилища заметок');
    await choose('Переименовать хранилище');
    expect(await prompted).toEqual(['prompt', 'Новое имя хранилища:', 'Заметки <i>дня</i>']);
    // Longer than 22 characters: cut in the header, whole in its title.
    await expect.poll(() => title.textContent()).toBe('Очень длинное имя хран…');
    expect(await title.getAttribute('title')).toBe('Очень длинное имя хранилища заметок');

    await choose('Задать иконку');
    const picker = page.getByRole('dialog', { name: 'Иконка хранилища' });
    const chosen = picker.locator('[data-icon-key]').nth(2);
    const iconKey = await chosen.getAttribute('data-icon-key');
    await chosen.click();
    await picker.waitFor({ state: 'detached' });
    await expect.poll(() => icon.getAttribute('style')).toContain(`/emoji/${iconKey}.svg`);

    const confirmed = answer_dialog(page);
    await choose('Удалить хранилище');
    expect(await confirmed).toEqual(['confirm', 'Удалить хранилище «Очень длинное имя хранилища заметок»?', '']);
    await page.locator('.chat-shell--empty').waitFor();
    await page.locator(`.vault-row[data-vault-id="${vaultId}"]`).waitFor({ state: 'detached' });
    await page.context().close();
  });
});
