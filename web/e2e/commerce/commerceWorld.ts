// One workspace that takes payments, as the commerce tests meet it on the local service: its owner,
// a member and the platform's integration manager (a member too, so that a topic is at hand to
// type in), the REST calls behind the screens, and the way into a topic of the built app.
import type { Page } from 'playwright-core';
import { expect } from 'vitest';
import type { LocalService } from '../support/localService';
import { openSignedIn } from '../support/webApp';

export type Seeded = { username: string; user_id: string; token: string };
export type Person = Seeded & { email: string; password: string };
type Contexts = Parameters<typeof openSignedIn>[0];

export type CommerceWorld = {
  service: LocalService;
  owner: Person;
  member: Person;
  manager: Person;
  workspaceId: string;
  workspaceName: string;
  /** The topic every workspace starts with. */
  generalId: string;
};

export type Answer = { status: number; json: Record<string, unknown> };

export async function call(service: LocalService, who: Seeded, method: string, path: string, body?: unknown): Promise<Answer> {
  const answer = await fetch(`${service.origin}${path}`, {
    method,
    headers: { Authorization: `Bearer ${who.token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: answer.status, json: (await answer.json().catch(() => ({}))) as Record<string, unknown> };
}

/** Seeds the three people (names prefixed, so files never share one) and the workspace. */
export async function seed_commerce_world(service: LocalService, prefix: string, workspaceName: string): Promise<CommerceWorld> {
  const people = ['owner', 'member', 'manager'].map((role) => {
    const username = `${prefix}_${role}`;
    return { username, email: `${username}@example.test`, password: `${username}-pass-1`, verified: true, integration_manager: role === 'manager' };
  });
  const seeded = await service.control<{ users: Seeded[] }>('/__test/seed', { users: people });
  const [owner, member, manager] = people.map((person, i) => ({ ...person, ...seeded.users[i] }));
  const created = await call(service, owner, 'POST', '/api/workspaces', { name: workspaceName });
  const workspaceId = (created.json.workspace as { id: string }).id;
  for (const person of [member, manager]) {
    expect((await call(service, owner, 'POST', `/api/workspaces/${workspaceId}/members`, { username: person.username })).status).toBe(200);
  }
  const topics = (await call(service, owner, 'GET', `/api/workspaces/${workspaceId}/topics`)).json.topics as Array<{ id: string }>;
  return { service, owner, member, manager, workspaceId, workspaceName, generalId: topics[0].id };
}

/** The owner's credentials for a bank module the manager has connected. */
export async function configure_bank(world: CommerceWorld): Promise<void> {
  const { service, owner, workspaceId } = world;
  const saved = await call(service, owner, 'PUT', '/api/payments/integrations/tochka/config', {
    workspaceId,
    merchantId: 'MF0000000001',
    accountId: '40702810000000000001/044525104',
    jwtToken: 'bank-token-under-test',
    callbackUrl: null,
    webhookPublicKeyUrl: 'https://bank.example/public-key',
    customerCode: null,
    sourceName: null,
    defaultTtlMinutes: null,
  });
  expect(saved.status).toBe(200);
}

/** The cash register connected by the manager and configured by the owner. */
export async function connect_kassa(world: CommerceWorld): Promise<void> {
  const { service, manager, owner, workspaceId } = world;
  expect((await call(service, manager, 'POST', '/api/payments/integrations/cloudkassir/enable', { workspace: workspaceId })).status).toBe(200);
  const saved = await call(service, owner, 'PUT', '/api/payments/integrations/cloudkassir/config', {
    workspaceId,
    publicId: 'pk_under_test',
    apiSecret: 'kassa-secret-under-test',
    inn: '7700000000',
    taxationSystem: null,
    defaultVat: null,
  });
  expect(saved.status).toBe(200);
}

export const WIDE = { width: 1200, height: 800 };
export const NARROW = { width: 400, height: 800 };

/** The person's app with the workspace's topic open, wide or narrow, in the theme given. */
export async function open_topic(
  chromium: Contexts,
  world: CommerceWorld,
  person: Person,
  options: { topicName?: string; viewport?: { width: number; height: number }; theme?: string | null } = {},
): Promise<Page> {
  const viewport = options.viewport ?? WIDE;
  const page = await openSignedIn(chromium, world.service.origin, person, { viewport, theme: options.theme ?? null });
  await page.getByTestId('boot-overlay').waitFor({ state: 'detached', timeout: 20_000 });
  if (viewport.width < 924) await page.getByRole('button', { name: 'Пространства' }).click();
  await page.locator(`.ws-row[data-workspace-id="${world.workspaceId}"]`).click();
  await page.locator('.topic-row', { hasText: options.topicName ?? 'general' }).click();
  await page.locator('.chat-shell__composer-input').waitFor();
  return page;
}

/**
 * Types a text into the composer and sends it with the send button (Enter would take the first
 * slash hint while the text is not a whole command yet).
 */
export async function send_composer_text(page: Page, text: string): Promise<void> {
  const input = page.locator('.chat-shell__composer-input');
  await input.click();
  await page.keyboard.type(text);
  await page.getByRole('button', { name: 'Отправить', exact: true }).click();
}

/** Empties the composer (a failed command leaves its text for correction). */
export async function clear_composer(page: Page): Promise<void> {
  await page.locator('.chat-shell__composer-input').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Delete');
}

/** The chat's notice line: a command's result or its refusal. */
export const notice = (page: Page, kind: 'info' | 'error') => page.locator(`.banner--${kind} .banner__text`);

/** Screens are taken once transitions have ended, so they show the state reached. */
export const settled = (page: Page) => page.waitForFunction(() => document.getAnimations().every((animation) => animation.playState !== 'running'));
