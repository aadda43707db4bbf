// The owner's integrations dialog in Debian's Chromium against the local service, opened from the
// workspace menus: a module the platform's manager has not connected shows only its hint; once
// connected, the bank's credentials are saved with the token masked and never shown again, the
// default topic of order payments is chosen, and a shop binding shows its secret once. An order the
// shop then posts arrives in its topic as an order card: its text stays text (markup and a
// `javascript:` address included), it gets a payment link through the bank, and the customer
// nobody reached gets the mail. Members are offered no "Интеграции" at all.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import { openSignedIn, startAppService } from '../support/webApp';
import { call, NARROW, seed_commerce_world, settled, WIDE, type CommerceWorld, type Person } from './commerceWorld';

const shotDir = process.env.ZEV_SCREENSHOT_DIR ?? join(process.env.TMPDIR ?? '/tmp', 'zev-commerce-screens');
const chromium = useBrowser();
let world: CommerceWorld;

beforeAll(async () => {
  const service = await startAppService({ testMode: true });
  world = await seed_commerce_world(service, 'intg', 'Лавка');
}, 120_000);
afterAll(async () => {
  await world?.service.stop();
});

async function open_workspace(person: Person, viewport = WIDE, theme: string | null = null): Promise<Page> {
  const page = await openSignedIn(chromium, world.service.origin, person, { viewport, theme });
  await page.getByTestId('boot-overlay').waitFor({ state: 'detached', timeout: 20_000 });
  if (viewport.width < 924) await page.getByRole('button', { name: 'Пространства' }).click();
  await page.locator(`.ws-row[data-workspace-id="${world.workspaceId}"]`).click();
  await page.locator('.topic-row', { hasText: 'general' }).waitFor();
  return page;
}

async function open_dialog(page: Page, menuItem = 'Интеграции') {
  await page.getByRole('button', { name: 'Меню пространства' }).first().click();
  await page.getByRole('menuitem', { name: menuItem }).click();
  return page.getByRole('dialog', { name: '// Интеграции' });
}

const section = (page: Page, title: string) => page.locator('.integrations__section', { has: page.locator('.integrations__section-title', { hasText: title }) });

describe('the integrations dialog', () => {
  it('offers owners alone the integrations, in both workspace menus', { timeout: 90_000 }, async () => {
    const memberPage = await open_workspace(world.member);
    await memberPage.getByRole('button', { name: 'Меню пространства' }).first().click();
    expect(await memberPage.getByRole('menuitem').allTextContents()).not.toContain('Интеграции');
    await memberPage.context().close();

    const narrow = await open_workspace(world.owner, NARROW, 'vessa');
    await narrow.locator('.workspace-topics-screen').waitFor();
    const dialog = await open_dialog(narrow);
    await section(narrow, 'Tochka').locator('.integrations__badge', { hasText: 'Не подключен' }).waitFor();
    await section(narrow, 'Tochka').locator('.integrations__section-head').click();
    await dialog.getByText('Модуль ещё не подключен platform-admin’ом. После подключения здесь появится форма реквизитов.').waitFor();
    expect(await dialog.getByLabel('Merchant ID *').count()).toBe(0);
    await settled(narrow);
    await narrow.screenshot({ path: join(shotDir, 'integrations-narrow-vessa.png') });
    await narrow.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await narrow.context().close();
  });

  it('saves the bank credentials with the token hidden, chooses the order topic and binds a shop', { timeout: 120_000 }, async () => {
    const { service, owner, manager, workspaceId } = world;
    expect((await call(service, manager, 'POST', '/api/payments/integrations/tochka/enable', { workspace: workspaceId })).status).toBe(200);
    const page = await open_workspace(owner);
    const dialog = await open_dialog(page);
    const bank = section(page, 'Tochka');
    await bank.locator('.integrations__badge', { hasText: 'Подключен, не настроен' }).waitFor();
    await bank.locator('.integrations__section-head').click();

    const save = bank.getByRole('button', { name: 'Сохранить реквизиты' });
    const test = bank.getByRole('button', { name: 'Проверить подключение' });
    const token = bank.getByLabel('Токен доступа (JWT) *');
    expect(await bank.getByLabel('TTL, минут *').inputValue()).toBe('1440');
    expect(await save.isDisabled()).toBe(true);
    await bank.getByLabel('Merchant ID *').fill('MF0000000001');
    await bank.getByLabel('Account ID *').fill('40702810000000000001/044525104');
    expect(await save.isDisabled()).toBe(true);
    await token.fill('secret-bank-token');
    expect(await token.evaluate((field) => getComputedStyle(field).getPropertyValue('-webkit-text-security'))).toBe('disc');
    expect(await bank.locator('select').isDisabled()).toBe(true);
    expect(await bank.locator('select option').first().textContent()).toBe('Сначала сохраните реквизиты Tochka');

    await test.click();
    await dialog.getByText('Тестовый банк: реквизиты приняты').waitFor();
    await save.click();
    await dialog.getByText('Подключение проверено, реквизиты сохранены.').waitFor();
    await bank.locator('.integrations__badge', { hasText: 'Настроен' }).waitFor();
    expect(await token.inputValue()).toBe('');
    expect(await token.getAttribute('placeholder')).toBe('Оставьте поле пустым, если токен менять не нужно');
    await bank.getByText(/^Токен уже сохранён, последнее обновление: /).waitFor();
    // The stored token goes back to nobody, and an empty field keeps it.
    expect(JSON.stringify((await call(service, owner, 'GET', `/api/payments/integrations/tochka/status?workspaceId=${workspaceId}`)).json)).not.toContain('secret-bank-token');
    await save.click();
    await dialog.getByText('Подключение проверено, реквизиты сохранены.').waitFor();

    await bank.locator('select').selectOption({ label: 'general' });
    await dialog.getByText('Чат для платежей по заказам обновлён').waitFor();

    const shop = section(page, 'WooCommerce');
    await shop.locator('.integrations__section-head').click();
    await shop.getByText('Пока нет вебхуков. Создайте привязку к теме ниже.').waitFor();
    await shop.getByLabel('Тема *').selectOption({ label: 'general' });
    // A script address is no shop: the service refuses it and the form keeps what was typed.
    const site = shop.getByLabel('URL магазина (опционально)');
    await site.fill('javascript:alert(1)');
    await shop.getByRole('button', { name: 'Добавить вебхук' }).click();
    await dialog.getByText('Некорректные данные').waitFor();
    await shop.locator('.integrations__badge', { hasText: 'Нет вебхуков' }).waitFor();
    await site.fill('https://shop.example/<b>лавка</b>');
    await shop.getByRole('button', { name: 'Добавить вебхук' }).click();
    await dialog.getByText('Вебхук создан. Скопируйте секрет и URL в WooCommerce (секрет показывается один раз).').waitFor();
    await shop.locator('.integrations__badge', { hasText: '1 вебхук' }).waitFor();
    const secretBox = shop.locator('.integrations__secret-box');
    const [secret, url] = await secretBox.locator('code').allTextContents();
    expect(secret).toMatch(/^[A-Za-z0-9_-]{40,}$/);
    expect(url).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/hooks\/woocommerce\//);
    // The site address is shown as text: nothing in the dialog links anywhere.
    expect(await dialog.locator('a').count()).toBe(0);
    await settled(page);
    await page.screenshot({ path: join(shotDir, 'integrations-wide-basalt.png') });

    // Gone with the next load.
    await dialog.getByRole('button', { name: 'Обновить' }).click();
    await secretBox.waitFor({ state: 'detached' });
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await page.context().close();
  });

  it('draws a shop order as text, makes its payment link and mails the customer nobody reached', { timeout: 120_000 }, async () => {
    const { service, owner, workspaceId } = world;
    const bindings = (await call(service, owner, 'GET', `/api/integrations/woocommerce/bindings?workspaceId=${workspaceId}`)).json.bindings as Array<{ id: string }>;
    const order = {
      id: 512,
      currency: 'RUB',
      total: '1499.60',
      billing: { email: 'buyer@example.test', phone: '+7 900 000-00-00', first_name: '<img src=x onerror="window.__pwned=1">', last_name: 'javascript:alert(1)' },
      line_items: [{ name: '<b>Чайник</b>', quantity: 1, total: '1499.60' }],
    };
    expect((await service.control(`/__test/webhooks/woocommerce/${bindings[0].id}`, { order })) as unknown).toBeTruthy();

    const page = await open_workspace(owner, WIDE, 'vessa');
    await page.locator('.topic-row', { hasText: 'general' }).click();
    const card = page.locator('.order-card').last();
    await card.waitFor({ timeout: 15_000 });
    const text = await card.locator('.order-card__text').textContent();
    expect(text).toContain('Заказ №512');
    expect(text).toContain('<b>Чайник</b>');
    expect(text).toContain('javascript:alert(1)');
    expect(await card.locator('a, b, img').count()).toBe(0);
    expect(await page.evaluate(() => (window as { __pwned?: number }).__pwned)).toBeUndefined();

    await card.getByRole('button', { name: 'Создать QR' }).click();
    expect(await card.getByLabel('Сумма, ₽').inputValue()).toBe('1499.6');
    expect(await card.getByLabel('Назначение').inputValue()).toBe('Заказ №512');
    await card.getByLabel('Сумма, ₽').fill('0,3');
    await card.getByRole('button', { name: 'Создать платёжную ссылку' }).click();
    await card.getByText('Укажите сумму в рублях (целое число)').waitFor();
    await card.getByLabel('Сумма, ₽').fill('1 499,60');
    await card.getByRole('button', { name: 'Создать платёжную ссылку' }).click();
    await card.getByRole('button', { name: 'Скопировать ссылку' }).waitFor();
    // The bank's card for the order lands in the chosen topic, for 1500 roubles.
    await page.locator('.payment-card .payment-card__amount', { hasText: /^1\s500 RUB$/ }).waitFor({ timeout: 15_000 });

    await card.getByRole('button', { name: 'Не дозвонились' }).click();
    await expect.poll(() => card.getByLabel('Кому').inputValue(), { timeout: 10_000 }).toBe('buyer@example.test');
    await card.getByLabel('Тема').fill('   ');
    await card.getByRole('button', { name: 'Отправить письмо' }).click();
    await card.getByText('Укажите тему и текст письма').waitFor();
    await card.getByLabel('Тема').fill('Заказ №512: не дозвонились');
    await settled(page);
    await page.screenshot({ path: join(shotDir, 'order-card-wide-vessa.png') });
    await card.getByRole('button', { name: 'Отправить письмо' }).click();
    await card.locator('.order-card__sent', { hasText: '→ buyer@example.test' }).waitFor({ timeout: 15_000 });
    const mail = (await (await fetch(`${service.origin}/__fake/mail?to=buyer@example.test`)).json()) as { messages: Array<{ subject: string }> };
    expect(mail.messages[0].subject).toBe('Заказ №512: не дозвонились');
    await page.context().close();
  });
});
