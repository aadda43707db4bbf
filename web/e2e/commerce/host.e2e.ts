// Payments in a topic inside the real desktop host under Xvfb, against the local service on the
// build's fixed API origin: the owner is offered the topic's commands after "/", and a test
// payment typed in the composer becomes a paid card, with the command's result on the notice line.
//
// Binds the API port: run under the host end-to-end lock.
import { existsSync } from 'node:fs';
import { afterAll, beforeAll, describe, it } from 'vitest';
import { loadBuildSettings } from '../../buildSettings';
import { host_binary, launchHost, type HostHandle } from '../support/host';
import { startLocalService } from '../support/localService';
import { click, host_driver, wait_shown, type PageDriver } from '../support/pageDriver';
import { signInHost } from '../support/webApp';
import { seed_commerce_world, type CommerceWorld } from './commerceWorld';

const apiOrigin = new URL(loadBuildSettings().api_origin);
const hasHost = existsSync(host_binary());

let world: CommerceWorld;
let host: HostHandle | null = null;

beforeAll(async () => {
  if (!hasHost) return;
  const service = await startLocalService({ testMode: true, port: Number(apiOrigin.port) });
  world = await seed_commerce_world(service, 'hostpay', 'Касса');
  await service.control('/__test/config', { payments_test_mode: true });
  host = await launchHost();
}, 120_000);
afterAll(async () => {
  await host?.stop();
  await world?.service.stop();
});

describe.skipIf(!hasHost)('payments in a topic inside the desktop host', () => {
  it('offers the commands after "/" and turns a test payment into a paid card', { timeout: 120_000 }, async () => {
    const page = host!.page;
    const driver: PageDriver = host_driver(page, 'host');
    await signInHost(page, world.owner);
    await wait_shown(driver, { selector: '.topbar__conn', text: 'онлайн // авторизован' }, 30_000);
    await click(driver, { selector: `.ws-row[data-workspace-id="${world.workspaceId}"]` });
    await click(driver, { selector: '.topic-row', text: 'general' });
    await click(driver, { selector: '.chat-shell__composer-input' });

    await driver.insertText('/pa');
    await wait_shown(driver, { selector: '.composer-slash-hints__template', text: '/pay-list' });
    await driver.insertText('y-test 100 "тест из хоста"');
    await click(driver, { selector: 'button[aria-label="Отправить"]' });
    await wait_shown(driver, { selector: '.banner--info', text: 'Тестовый платёж создан и сразу подтверждён' });
    await wait_shown(driver, { selector: '.payment-card .payment-card__status', text: 'Оплачено' }, 20_000);
    await wait_shown(driver, { selector: '.payment-card__purpose', text: 'тест из хоста' });
  });
});
