// What the chat browser tests share: the chat test page served by the local service, two new
// people who are contacts, signing them in, and reading the shown list as the bubbles read it.
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, expect } from 'vitest';
import { useBrowser } from '../support/browser';
import { startLocalService, type LocalService } from '../support/localService';
import { buildChatPage } from './chatPage';

const browser = useBrowser();
let service: LocalService;
let page: Awaited<ReturnType<typeof buildChatPage>>;

/** Starts the local service serving the chat page for the calling test file; returns its handle. */
export function useChatService(): () => LocalService {
  beforeAll(async () => {
    page = await buildChatPage();
    service = await startLocalService({ testMode: true, args: ['--web', page.dir] });
  }, 120_000);
  afterAll(async () => {
    await service?.stop();
    await page?.remove();
  });
  return () => service;
}

export function new_context(): Promise<BrowserContext> {
  return browser.context();
}

export type Person = { username: string; user_id: string; email: string; password: string };
export type ShownRow = { id: string; from_id: string; text: string; type: string; pending: boolean; queued: boolean; read: boolean; deleted: boolean; edited: boolean };

let people = 0;
/** Two new people who are each other's contacts. */
export async function seed_pair(): Promise<[Person, Person]> {
  const names = [`dm_a${++people}`, `dm_b${people}`];
  const users = names.map((username) => ({ username, email: `${username}@example.test`, password: `${username}-pass-1` }));
  const seeded = await service.control<{ users: Array<{ username: string; user_id: string }> }>('/__test/seed', { users, contacts: [names] });
  return users.map((u, i) => ({ ...u, user_id: seeded.users[i].user_id })) as [Person, Person];
}

export async function open_as(person: Person, context?: BrowserContext): Promise<Page> {
  const tab = await (context ?? (await new_context())).newPage();
  tab.on('pageerror', (error) => console.error(`[${person.username}] page error:`, error.message));
  tab.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') console.error(`[${person.username}]`, message.text());
  });
  await tab.goto(`${service.origin}/`);
  await tab.waitForFunction(() => window.auth !== undefined);
  if (!(await tab.evaluate(() => window.auth!.identityRow !== null))) {
    await tab.evaluate(
      ({ email, password }) =>
        window.auth!.submitLogin({ regEmail: '', regPassword: '', regPassword2: '', regUsername: '', regInviteCode: '', loginEmail: email, loginPassword: password }),
      person,
    );
  }
  await socket_ready(tab);
  return tab;
}

export async function socket_ready(tab: Page): Promise<void> {
  await tab.waitForFunction(() => window.chat !== undefined && window.socketState!().socketLoggedIn && window.socketState!().conn === 'open', undefined, { timeout: 20_000 });
}

export async function open_chat(tab: Page, peer: Person): Promise<void> {
  await tab.evaluate((peerId) => window.chatDispatch!({ type: 'set-selected-conversation', conversation: { kind: 'dm', peerId } }), peer.user_id);
  await tab.waitForFunction(() => !window.chat!.conversationLoading, undefined, { timeout: 20_000 });
}

/** The shown list as the bubbles read it. */
export function shown(tab: Page): Promise<ShownRow[]> {
  return tab.evaluate(() =>
    window.chat!.chatState.messages.map((m) => {
      let parsed: { body?: string; content_type?: string } = {};
      try {
        parsed = JSON.parse(m.plaintext) as typeof parsed;
      } catch {
        parsed = { body: m.plaintext, content_type: 'text' };
      }
      return {
        id: m.id,
        from_id: m.from_id,
        text: parsed.body ?? '',
        type: parsed.content_type ?? '',
        pending: m.pending === true,
        queued: m.queued === true,
        read: m.read === true,
        deleted: m.deleted === true,
        edited: m.edited === true,
      };
    }),
  );
}

export async function wait_shown(tab: Page, test: (rows: ShownRow[]) => boolean, what: string): Promise<ShownRow[]> {
  let last: ShownRow[] = [];
  try {
    await expect
      .poll(
        async () => {
          last = await shown(tab);
          return test(last);
        },
        { timeout: 20_000, message: what },
      )
      .toBe(true);
  } catch (error) {
    const notice = await tab.evaluate(() => window.chat?.chatState.lastError ?? null);
    throw new Error(`${what}: shown ${JSON.stringify(last)}, notice ${JSON.stringify(notice)}`, { cause: error });
  }
  return last;
}

export async function send_text(tab: Page, text: string): Promise<void> {
  await tab.evaluate(async (value) => {
    window.chatDispatch!({ type: 'set-chat-input', value });
    await new Promise((resolve) => setTimeout(resolve, 0));
    await window.chat!.sendChat!();
  }, text);
}

export const by_text = (rows: ShownRow[], text: string) => rows.find((r) => r.text === text && r.type === 'text');

export async function server_history(viewer: Person, peer: Person): Promise<Array<{ id: string; body: string; deleted: boolean }>> {
  const { token } = await service.control<{ token: string }>('/__test/token', { username: viewer.username });
  const res = await fetch(`${service.origin}/api/messages/${peer.user_id}?limit=500`, { headers: { Authorization: `Bearer ${token}` } });
  return ((await res.json()) as { messages: Array<{ id: string; body: string; deleted: boolean }> }).messages;
}

/** Entries in the person's outbox, read from the page's own database. */
export function outbox_size(tab: Page, person: Person): Promise<number> {
  return tab.evaluate(
    (name) =>
      new Promise<number>((resolve, reject) => {
        const open = indexedDB.open(name);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const count = open.result.transaction('outbox').objectStore('outbox').count();
          count.onsuccess = () => {
            resolve(count.result);
            open.result.close();
          };
        };
      }),
    `quen-user-${person.user_id}`,
  );
}


/** The texts of the conversation's stored messages in the person's own database, in display order. */
export function stored_texts(tab: Page, person: Person, peer: Person): Promise<string[]> {
  return tab.evaluate(
    ({ name, peerId }) =>
      new Promise<string[]>((resolve, reject) => {
        const open = indexedDB.open(name);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const range = IDBKeyRange.bound([peerId, -Infinity, ''], [peerId, Infinity, '\uffff']);
          const all = open.result.transaction('messages').objectStore('messages').index('by-peer-sort').getAll(range);
          all.onsuccess = () => {
            resolve((all.result as Array<{ plaintext: string }>).map((row) => (JSON.parse(row.plaintext) as { body: string }).body));
            open.result.close();
          };
        };
      }),
    { name: `quen-user-${person.user_id}`, peerId: peer.user_id },
  );
}
