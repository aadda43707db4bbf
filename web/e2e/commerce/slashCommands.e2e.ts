// The slash commands of a topic in Debian's Chromium against the local service, typed where a
// person types them: the platform's integration manager connects the bank to a workspace named
// with blanks; the owner is offered the commands of a ready topic, grants the member /pay and
// lists who has it; the member's /pay, typed with extra blanks, becomes a card that everyone in
// the topic sees turn paid once the payer pays on the bank's page. Format errors and refusals
// keep the text for correction; a wrong case and a forged payment body are only text.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import { startAppService } from '../support/webApp';
import { clear_composer, configure_bank, connect_kassa, NARROW, notice, open_topic, seed_commerce_world, send_composer_text, settled, type CommerceWorld } from './commerceWorld';

const shotDir = process.env.ZEV_SCREENSHOT_DIR ?? join(process.env.TMPDIR ?? '/tmp', 'zev-commerce-screens');
const chromium = useBrowser();
let world: CommerceWorld;

beforeAll(async () => {
  const service = await startAppService({ testMode: true });
  world = await seed_commerce_world(service, 'slash', 'Магазин Ромашка');
  await service.control('/__test/config', { payments_test_mode: true });
}, 120_000);
afterAll(async () => {
  await world?.service.stop();
});

const hint_templates = (page: Page) => page.locator('.composer-slash-hints__template').allTextContents();
const composer_text = (page: Page) => page.locator('.chat-shell__composer-input').textContent();

async function type_into_composer(page: Page, text: string): Promise<void> {
  await page.locator('.chat-shell__composer-input').click();
  await page.keyboard.type(text);
}

describe('slash commands in a topic', () => {
  it('lets the integration manager connect modules by workspace name, and refuses everyone else', { timeout: 90_000 }, async () => {
    const page = await open_topic(chromium, world, world.manager);
    await type_into_composer(page, '/integration-e');
    await expect.poll(() => hint_templates(page)).toEqual(['/integration-enable tochka my-workspace', '/integration-enable cloudkassir my-workspace']);
    await clear_composer(page);

    await send_composer_text(page, '/integration-enable');
    await expect.poll(() => notice(page, 'error').textContent()).toContain('Неверный формат команды. Примеры: /integration-enable tochka');
    expect(await composer_text(page)).toBe('/integration-enable');
    await clear_composer(page);

    await send_composer_text(page, '/Integration-Enable TOCHKA   Магазин Ромашка  ');
    await expect.poll(() => notice(page, 'info').textContent()).toBe('Точка подключен для пространства Магазин Ромашка');
    expect(await composer_text(page)).toBe('');
    await send_composer_text(page, '/integration-enable stripe Магазин Ромашка');
    await expect.poll(() => notice(page, 'error').textContent()).toBe('Сейчас поддерживаются только модули Точка и CloudKassir');
    await clear_composer(page);
    await send_composer_text(page, '/integration-list');
    await expect.poll(() => notice(page, 'info').textContent()).toBe('Точка: Магазин Ромашка (enabled)');
    await page.context().close();

    // A member is no manager: the service refuses and names who is.
    const memberPage = await open_topic(chromium, world, world.member);
    await type_into_composer(memberPage, '/integration-');
    expect(await memberPage.locator('.composer-slash-hints').count()).toBe(0);
    await memberPage.keyboard.type('list');
    await memberPage.getByRole('button', { name: 'Отправить', exact: true }).click();
    await expect.poll(() => notice(memberPage, 'error').textContent()).toBe('Подключать интеграции пространств сейчас может только @platform');
    await memberPage.context().close();
  });

  it('offers the owner the commands of the topic, and grants and lists /pay', { timeout: 90_000 }, async () => {
    const { owner, workspaceId } = world;
    // The bank is connected but not configured yet: no /pay hint, only the permission commands.
    const page = await open_topic(chromium, world, owner);
    await type_into_composer(page, '/pa');
    await expect.poll(() => hint_templates(page)).toEqual(['/pay-list', '/pay-allow @username', '/pay-deny @username']);
    await clear_composer(page);
    await configure_bank(world);
    await connect_kassa(world);

    // The hints are asked once per topic: opening it anew shows what the topic now offers.
    await page.reload();
    await page.locator(`.ws-row[data-workspace-id="${workspaceId}"]`).click();
    await page.locator('.topic-row', { hasText: 'general' }).click();
    await type_into_composer(page, '/pa');
    await expect.poll(() => hint_templates(page)).toEqual([
      '/pay 500 "Заказ №" client@example.com',
      '/pay-test 100 "тестовый платёж" client@example.com',
      '/pay-list',
      '/pay-allow @username',
      '/pay-deny @username',
    ]);
    await settled(page);
    await page.screenshot({ path: join(shotDir, 'slash-hints-wide-basalt.png') });
    await page.locator('.composer-slash-hints__btn', { hasText: '/pay-allow @username' }).click();
    expect(await composer_text(page)).toBe('/pay-allow @username');
    await clear_composer(page);

    await send_composer_text(page, '/pay-list');
    await expect.poll(() => notice(page, 'info').textContent()).toBe('Нет прав на оплату через /pay для этой темы');
    await send_composer_text(page, `/pay-allow @${world.member.username.toUpperCase()}`);
    await expect.poll(() => notice(page, 'info').textContent()).toBe(`Доступ к оплате (/pay) выдан пользователю @${world.member.username}`);
    await send_composer_text(page, '/pay-list');
    await expect.poll(() => notice(page, 'info').textContent()).toBe(`Доступ к оплате (/pay): @${world.member.username}`);
    await send_composer_text(page, `/pay-allow @${'x'.repeat(33)}`);
    await expect.poll(() => notice(page, 'error').textContent()).toContain('Неверный формат команды. Примеры: /pay 500 "за подписку"');
    await page.context().close();
  });

  it('turns a member\'s /pay into a card that everyone sees paid once the payer pays', { timeout: 120_000 }, async () => {
    const { owner, member } = world;
    const [ownerPage, memberPage] = await Promise.all([open_topic(chromium, world, owner), open_topic(chromium, world, member)]);

    // Format errors keep the text; an amount with a leading zero or too many decimals is none.
    for (const wrong of ['/pay 0500 "за подписку"', '/pay 12.50 "за подписку"', '/pay 99999999999999999999 "x"', '/pay 5 "a"b"', '/payment 5 "x"']) {
      await send_composer_text(memberPage, wrong);
      await expect.poll(() => notice(memberPage, 'error').textContent()).toContain('Неверный формат команды');
      expect(await composer_text(memberPage)).toBe(wrong);
      await clear_composer(memberPage);
    }

    await send_composer_text(memberPage, '   /pay   750   "  за <b>подписку</b>  "  ');
    const memberCard = memberPage.locator('.payment-card').last();
    const ownerCard = ownerPage.locator('.payment-card').last();
    for (const card of [memberCard, ownerCard]) {
      await card.locator('.payment-card__status', { hasText: 'Ожидает оплату' }).waitFor({ timeout: 15_000 });
      expect(await card.locator('.payment-card__amount').textContent()).toBe('750 RUB');
      expect(await card.locator('.payment-card__purpose').textContent()).toBe('за <b>подписку</b>');
      expect(await card.locator('b').count()).toBe(0);
      expect(await card.textContent()).toContain(`Запросил: @${member.username}`);
      expect(await card.textContent()).toContain('Ссылка действует до');
    }
    expect(await composer_text(memberPage)).toBe('');

    // The link the card copies is the bank's page, where the payer pays.
    await memberPage.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: world.service.origin });
    await memberCard.getByRole('button', { name: 'Копировать ссылку' }).click();
    await memberCard.getByText('Ссылка скопирована').waitFor();
    const bankLink = await memberPage.evaluate(() => navigator.clipboard.readText());
    expect(bankLink).toMatch(/^https:\/\/127\.0\.0\.1:\d+\/__fake\/sbp\/[0-9a-f-]{36}$/);
    const payer = await (await chromium.context()).newPage();
    await payer.goto(bankLink);
    await payer.getByRole('button', { name: 'Оплатить' }).click();
    await payer.locator('#status', { hasText: 'оплачен' }).waitFor();

    for (const card of [memberCard, ownerCard]) {
      await card.locator('.payment-card__status', { hasText: 'Оплачено' }).waitFor({ timeout: 15_000 });
      expect(await card.getAttribute('class')).toContain('payment-card--paid');
      expect(await card.textContent()).toContain('Платёж подтверждён');
    }
    // The owner asks for the receipt; the register processes it, and a later poll shows its link.
    const receipt = ownerCard.locator('.payment-card__receipt');
    await receipt.locator('.payment-card__receipt-state', { hasText: 'Нет чека' }).waitFor();
    await receipt.getByRole('button', { name: 'Сформировать чек' }).click();
    expect(await receipt.getByLabel('Сумма, RUB').inputValue()).toBe('750');
    expect(await receipt.getByLabel('Назначение').inputValue()).toBe('за <b>подписку</b>');
    await receipt.getByRole('button', { name: 'Сформировать', exact: true }).click();
    await receipt.getByText('Укажите email или телефон').waitFor();
    await receipt.getByLabel('Контакт для чека (email или телефон)').fill('buyer@example.test');
    await settled(ownerPage);
    await ownerPage.screenshot({ path: join(shotDir, 'payment-card-receipt-form-wide-basalt.png') });
    await receipt.getByRole('button', { name: 'Сформировать', exact: true }).click();
    await receipt.locator('.payment-card__receipt-state', { hasText: 'В обработке' }).waitFor();
    expect(await receipt.getByRole('button', { name: 'Попробуйте позже' }).isDisabled()).toBe(true);
    const link = receipt.getByRole('link', { name: 'Ссылка на чек' });
    await link.waitFor({ timeout: 20_000 });
    expect(await link.getAttribute('href')).toMatch(/^https:\/\/127\.0\.0\.1:\d+\/__fake\/receipts\//);
    expect(await receipt.locator('.payment-card__receipt-state').textContent()).toBe('Чек сформирован');
    await settled(ownerPage);
    await ownerPage.screenshot({ path: join(shotDir, 'payment-card-paid-wide-basalt.png') });
    await Promise.all([ownerPage.context().close(), memberPage.context().close(), payer.context().close()]);
  });

  it('refuses /pay to those without the right, and sends look-alikes as plain text', { timeout: 90_000 }, async () => {
    const { owner, member } = world;
    const ownerPage = await open_topic(chromium, world, owner);
    await send_composer_text(ownerPage, `/pay-deny @${member.username}`);
    await expect.poll(() => notice(ownerPage, 'info').textContent()).toBe(`Доступ к чату для команды /pay снят у пользователя @${member.username}`);
    await ownerPage.context().close();

    const page = await open_topic(chromium, world, member, { viewport: NARROW, theme: 'vessa' });
    await send_composer_text(page, '/pay 5 "x"');
    await expect.poll(() => notice(page, 'error').textContent()).toBe('Нет доступа к /pay в этой теме');
    expect(await composer_text(page)).toBe('/pay 5 "x"');
    await settled(page);
    await page.screenshot({ path: join(shotDir, 'slash-refused-narrow-vessa.png') });
    await clear_composer(page);

    // Commands are case-sensitive: this one is a message. A payment body typed by hand is refused
    // by the service and never drawn as a card.
    const cardsBefore = await page.locator('.payment-card').count();
    await send_composer_text(page, '/PAY 5 "x"');
    await page.locator('.message-list__row', { hasText: '/PAY 5 "x"' }).waitFor();
    const forged = JSON.stringify({
      content_type: 'payment',
      v: 1,
      body: '',
      reply_to: null,
      attachments: [],
      meta: { payment_id: 'p', qrc_id: 'q', nspk_link: 'javascript:alert(1)', amount_minor: 100, currency: 'RUB', purpose: 'подделка', status: 'paid', expires_at: 0, paid_at: null },
    });
    await send_composer_text(page, forged);
    await page.locator('.message-list__row', { hasText: 'подделка' }).waitFor();
    expect(await page.locator('.payment-card').count()).toBe(cardsBefore);
    await page.context().close();
  });
});
