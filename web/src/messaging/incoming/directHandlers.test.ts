// The direct-message handlers against a real (fake-indexeddb) store: each frame makes its one store
// change, one announcement and one state patch, and frames that name a stranger, another sender's
// message or a message nobody stored change nothing at all.
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatAction } from '../chatTypes';
import type { LocalMessageRow } from '../types';
import { fake_messaging_env, type FakeMessagingEnv } from '../testing/fakeMessagingEnv';
import type { IncomingDirect } from '../messagingEnv';
import type { IncomingContext } from './incomingContext';

const ME = 'me';
const ANNA = 'anna';
const STRANGER = 'stranger';

type Store = typeof import('../messageStore');
type Handlers = typeof import('./index');

let store: Store;
let handlers: Handlers;

type Harness = { ctx: IncomingContext; env: FakeMessagingEnv; actions: ChatAction[]; alerts: IncomingDirect[] };

function harness({ leader = true, onScreen = null as string | null, viewing = false } = {}): Harness {
  const env = fake_messaging_env({}, ME);
  env.selection = onScreen ? { kind: 'dm', peerId: onScreen } : null;
  env.isViewing = (key) => viewing && key === onScreen;
  const actions: ChatAction[] = [];
  const dispatch = env.dispatch;
  env.dispatch = (action) => {
    actions.push(action);
    dispatch(action);
  };
  const alerts = env.hookCalls.alerts as IncomingDirect[];
  const ctx: IncomingContext = { ...env, isLeader: () => leader, aiReplySlot: () => null };
  // The spread copies the functions; the records they fill stay on env.
  return { ctx, env, actions, alerts };
}

async function route(h: Harness, type: string, payload: Record<string, unknown>): Promise<void> {
  const table = handlers.message_frame_handlers(h.ctx) as Record<string, (p: Record<string, unknown>) => Promise<void> | void>;
  await table[type](payload);
}

function own_row(over: Partial<LocalMessageRow> = {}): LocalMessageRow {
  return { id: 'mine-1', peerId: ANNA, from_id: ME, to_id: ANNA, created_at: 500, plaintext: 'hi anna', pending: false, ...over };
}

function annas_row(over: Partial<LocalMessageRow> = {}): LocalMessageRow {
  return { id: 'anna-1', peerId: ANNA, from_id: ANNA, to_id: ME, created_at: 600, plaintext: 'hi', ...over };
}

async function snapshot(): Promise<{ rows: LocalMessageRow[]; unread: Array<[string, number]> }> {
  return { rows: await store.list_messages_for(ANNA), unread: [...(await store.count_unread_by_conversation())] };
}

beforeEach(async () => {
  globalThis.indexedDB = new IDBFactory();
  vi.resetModules();
  (await import('../db')).setActiveUserId(ME);
  store = await import('../messageStore');
  handlers = await import('./index');
  await store.put_contact({ user_id: ANNA, username: 'anna' });
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

describe('msg.relay', () => {
  it('stores a contact\'s message as unread while another chat is open, acknowledges delivery and alerts once', async () => {
    const h = harness({ onScreen: 'someone-else' });
    await route(h, 'msg.relay', { id: 'anna-1', from_id: ANNA, body: 'привет', created_at: 700 });

    expect(await store.get_message('anna-1')).toMatchObject({ peerId: ANNA, from_id: ANNA, to_id: ME, plaintext: 'привет', created_at: 700, seenLocal: false });
    expect((await snapshot()).unread).toEqual([[ANNA, 1]]);
    expect(h.env.announced).toEqual([ANNA]);
    expect(h.env.frames.map((f) => [f.type, f.payload])).toEqual([['msg.delivery_ack', { message_id: 'anna-1' }]]);
    expect(h.alerts).toEqual([{ fromId: ANNA, isContact: true, isBot: false, isViewing: false, isShown: false }]);
    expect(h.actions).toEqual([]);
  });

  it('puts a message of the chat being viewed on screen, read, and counts nothing', async () => {
    const h = harness({ onScreen: ANNA, viewing: true });
    await route(h, 'msg.relay', { id: 'anna-1', from_id: ANNA, body: 'привет' });

    expect((await snapshot()).unread).toEqual([]);
    expect(h.env.frames.map((f) => f.type)).toEqual(['msg.delivery_ack', 'msg.read']);
    expect(h.actions).toEqual([{ type: 'upsert-message', message: expect.objectContaining({ id: 'anna-1', seenLocal: true }) }]);
    // No usable time in the frame: the local clock places the message.
    expect((await store.get_message('anna-1'))?.created_at).toBe(h.env.clock);
  });

  it('leaves the receipts to the tab that owns the socket', async () => {
    const h = harness({ leader: false, onScreen: ANNA, viewing: true });
    await route(h, 'msg.relay', { id: 'anna-1', from_id: ANNA, body: 'привет' });
    expect(await store.get_message('anna-1')).toBeDefined();
    expect(h.env.frames).toEqual([]);
  });

  it.each([
    ['a sender who is no contact', { id: 'x-1', from_id: STRANGER, body: 'buy now' }],
    ['the user\'s own id as sender', { id: 'x-1', from_id: ME, body: 'echo' }],
  ])('drops a message from %s without a trace', async (_name, payload) => {
    const h = harness();
    await route(h, 'msg.relay', payload);
    expect(await store.get_message('x-1')).toBeUndefined();
    expect((await snapshot()).unread).toEqual([]);
    expect([h.env.frames, h.env.announced, h.actions, h.alerts]).toEqual([[], [], [], []]);
  });
});

describe('receipts', () => {
  it.each([
    ['msg.delivered', { delivered: true }],
    ['msg.read', { delivered: true, read: true }],
  ])('%s marks the user\'s own message and patches it on screen', async (type, marks) => {
    await store.put_message(own_row({ pending: true }));
    const h = harness({ onScreen: ANNA });
    await route(h, type, { message_id: 'mine-1' });

    expect(await store.get_message('mine-1')).toMatchObject({ ...marks, pending: false });
    expect(h.env.announced).toEqual([ANNA]);
    expect(h.actions).toEqual([{ type: 'patch-message', messageId: 'mine-1', patch: expect.objectContaining(marks) }]);
  });

  it.each([
    ['a message nobody stored', 'nobody-stored-this'],
    ['a message the contact sent (receipts are about own messages)', 'anna-1'],
  ])('a read receipt for %s changes nothing', async (_name, messageId) => {
    await store.put_message(own_row());
    await store.put_message(annas_row());
    const before = await snapshot();
    const h = harness({ onScreen: ANNA });
    await route(h, 'msg.read', { message_id: messageId });

    expect(await snapshot()).toEqual(before);
    expect([h.env.announced, h.actions]).toEqual([[], []]);
  });
});

describe('edits and deletions', () => {
  it('an edit by the message\'s sender replaces the text on screen', async () => {
    await store.put_message(annas_row());
    const h = harness({ onScreen: ANNA });
    await route(h, 'msg.edit.relay', { message_id: 'anna-1', from_id: ANNA, to_id: ME, body: 'исправлено' });

    expect(await store.get_message('anna-1')).toMatchObject({ plaintext: 'исправлено', edited: true });
    expect(h.actions).toEqual([{ type: 'patch-message', messageId: 'anna-1', patch: expect.objectContaining({ plaintext: 'исправлено' }) }]);
  });

  it.each([
    ['another sender claims the message', { message_id: 'mine-1', from_id: ANNA, to_id: ME, body: 'forged' }],
    ['a stranger edits into an unknown id', { message_id: 'new-1', from_id: STRANGER, to_id: ME, body: 'forged' }],
    ['the edit is addressed to someone else', { message_id: 'anna-1', from_id: ANNA, to_id: 'third', body: 'forged' }],
  ])('refuses an edit when %s', async (_name, payload) => {
    await store.put_message(own_row());
    await store.put_message(annas_row());
    const before = await snapshot();
    const h = harness({ onScreen: ANNA });
    await route(h, 'msg.edit.relay', payload);

    expect(await snapshot()).toEqual(before);
    expect(await store.get_message('new-1')).toBeUndefined();
    expect([h.env.announced, h.actions]).toEqual([[], []]);
  });

  it('a deletion leaves a tombstone that no longer counts as unread', async () => {
    await store.put_message(annas_row());
    expect((await snapshot()).unread).toEqual([[ANNA, 1]]);
    const h = harness({ onScreen: 'someone-else' });
    await route(h, 'msg.delete.relay', { message_id: 'anna-1' });

    expect(await store.get_message('anna-1')).toMatchObject({ deleted: true });
    expect((await snapshot()).unread).toEqual([]);
    expect(h.env.announced).toEqual([ANNA]);
    expect(h.actions).toEqual([]);
  });
});

describe('msg.ack', () => {
  it('confirms the pending message with the service\'s time', async () => {
    await store.put_message(own_row({ pending: true, created_at: 500 }));
    const h = harness({ onScreen: ANNA });
    await route(h, 'msg.ack', { message_id: 'mine-1', created_at: 900 });

    expect(await store.get_message('mine-1')).toMatchObject({ pending: false, created_at: 900 });
    expect(h.env.announced).toEqual([ANNA]);
    expect(h.actions).toEqual([{ type: 'upsert-message', message: expect.objectContaining({ id: 'mine-1', pending: false }) }]);
  });

  it('changes nothing for a message nobody stored', async () => {
    const h = harness({ onScreen: ANNA });
    await route(h, 'msg.ack', { message_id: 'nobody-stored-this', created_at: 900 });
    expect(await store.get_message('nobody-stored-this')).toBeUndefined();
    expect([h.env.announced, h.actions]).toEqual([[], []]);
  });
});
