// The topic-message handlers against a real (fake-indexeddb) store: each frame makes its store
// change, tells the workspace's topic list, announces the topic and patches the screen only when
// the topic is on it; an own send is confirmed once, and edits that claim another author's or
// another topic's message change nothing.
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatAction } from '../chatTypes';
import type { LocalMessageRow, OutboxEntry } from '../types';
import { fake_messaging_env, type FakeMessagingEnv } from '../testing/fakeMessagingEnv';
import type { IncomingTopic } from '../messagingEnv';
import type { IncomingContext } from './incomingContext';

const ME = 'me';
const ANNA = 'anna';
const WS = 'w1';
const TOPIC = 't1';
const KEY = `wt:${WS}:${TOPIC}`;
const OTHER_KEY = `wt:${WS}:t2`;

type Store = typeof import('../messageStore');
type Outbox = typeof import('../outboxStore');
type Handlers = typeof import('./index');

let store: Store;
let outbox: Outbox;
let handlers: Handlers;

type Harness = {
  ctx: IncomingContext;
  env: FakeMessagingEnv;
  actions: ChatAction[];
  alerts: IncomingTopic[];
  refreshed: string[];
  markedRead: string[];
  sounds: string[];
};

function harness({ onScreen = false } = {}): Harness {
  const env = fake_messaging_env({}, ME);
  env.selection = onScreen ? { kind: 'workspace-topic', workspaceId: WS, topicId: TOPIC } : null;
  const actions: ChatAction[] = [];
  const dispatch = env.dispatch;
  env.dispatch = (action) => {
    actions.push(action);
    dispatch(action);
  };
  const sounds: string[] = [];
  env.sound = (name) => sounds.push(name);
  const refreshed = env.hookCalls.topicListRefreshes;
  const alerts = env.hookCalls.alerts as IncomingTopic[];
  const markedRead = env.hookCalls.readMarks;
  const ctx: IncomingContext = { ...env, isLeader: () => true, aiReplySlot: () => null };
  return { ctx, env, actions, alerts, refreshed, markedRead, sounds };
}

async function route(h: Harness, type: string, payload: Record<string, unknown>): Promise<void> {
  const table = handlers.message_frame_handlers(h.ctx) as Record<string, (p: Record<string, unknown>) => Promise<void> | void>;
  await table[type](payload);
}

const frame = (over: Record<string, unknown> = {}) => ({ workspace_id: WS, topic_id: TOPIC, id: 'm1', author_id: ANNA, body: 'привет', created_at: 700, ...over });

function queued(over: Partial<OutboxEntry> = {}): OutboxEntry {
  return {
    id: 'local-1',
    kind: 'workspace-topic',
    peerId: KEY,
    created_at: 500,
    attempts: 1,
    wsPayload: { workspace_id: WS, topic_id: TOPIC, body: 'моё', reply_to: null },
    ...over,
  };
}

function pending_row(over: Partial<LocalMessageRow> = {}): LocalMessageRow {
  return { id: 'local-1', peerId: KEY, from_id: ME, to_id: KEY, created_at: 500, plaintext: 'моё', pending: true, ...over };
}

const topic_rows = () => store.list_messages_for(KEY);

beforeEach(async () => {
  globalThis.indexedDB = new IDBFactory();
  vi.resetModules();
  (await import('../db')).setActiveUserId(ME);
  store = await import('../messageStore');
  outbox = await import('../outboxStore');
  handlers = await import('./index');
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

describe('workspace.msg.relay and workspace.msg.ephemeral', () => {
  it.each([
    ['a member\'s message, topic elsewhere', 'workspace.msg.relay', false, { alerted: true, markRead: [], onScreen: false }],
    ['a member\'s message, topic on screen', 'workspace.msg.relay', true, { alerted: true, markRead: [`${WS}:${TOPIC}`], onScreen: true }],
    ['an ephemeral message, topic elsewhere', 'workspace.msg.ephemeral', false, { alerted: false, markRead: [], onScreen: false }],
    ['an ephemeral message, topic on screen', 'workspace.msg.ephemeral', true, { alerted: false, markRead: [`${WS}:${TOPIC}`], onScreen: true }],
  ])('%s: stored, listed, announced; read mark and screen only when shown', async (_name, type, onScreen, expected) => {
    const h = harness({ onScreen });
    await route(h, type, frame());

    expect(await store.get_message('m1')).toMatchObject({ peerId: KEY, from_id: ANNA, created_at: 700 });
    expect(h.refreshed).toEqual([WS]);
    expect(h.env.announced).toEqual([KEY]);
    expect(h.markedRead).toEqual(expected.markRead);
    expect(h.actions).toEqual(expected.onScreen ? [{ type: 'upsert-message', message: expect.objectContaining({ id: 'm1' }) }] : []);
    expect(h.alerts).toEqual(
      expected.alerted ? [{ workspaceId: WS, topicId: TOPIC, authorId: ANNA, body: 'привет', isShown: onScreen, isViewing: false }] : [],
    );
  });

  it('takes the local clock when the frame carries no usable time, and a reply target only when it is a text', async () => {
    const h = harness();
    await route(h, 'workspace.msg.relay', frame({ created_at: 'yesterday', reply_to: { id: 'x' } }));
    const row = await store.get_message('m1');
    expect(row?.created_at).toBe(h.env.clock);
    expect(JSON.parse(row?.plaintext ?? '{}')).toMatchObject({ body: 'привет', reply_to: null });
  });

  it('leaves the user\'s own queued send to its acknowledgement, but stores a message sent from another device', async () => {
    await outbox.outbox_put(queued());
    const h = harness({ onScreen: true });
    await route(h, 'workspace.msg.relay', frame({ id: 'srv-1', author_id: ME, body: 'моё' }));
    expect(await store.get_message('srv-1')).toBeUndefined();
    expect([h.env.announced, h.actions, h.alerts]).toEqual([[], [], []]);

    await route(h, 'workspace.msg.relay', frame({ id: 'srv-2', author_id: ME, body: 'с телефона' }));
    expect(await store.get_message('srv-2')).toMatchObject({ from_id: ME, peerId: KEY });
    expect(h.alerts).toEqual([]);
  });
});

describe('workspace.msg.ack', () => {
  it.each([
    ['by its client id', { client_id: 'local-1', body: 'моё' }],
    ['by body and reply target when the client id is missing', { body: 'моё' }],
  ])('confirms the queued send %s: the local row gives way to the service\'s', async (_name, over) => {
    await outbox.outbox_put(queued());
    await store.put_message(pending_row());
    const h = harness({ onScreen: true });
    await route(h, 'workspace.msg.ack', { workspace_id: WS, topic_id: TOPIC, message_id: 'srv-1', author_id: ME, created_at: 900, ...over });

    expect(await outbox.outbox_list()).toEqual([]);
    expect(await store.get_message('local-1')).toBeUndefined();
    expect(await store.get_message('srv-1')).toMatchObject({ clientId: 'local-1', created_at: 900, from_id: ME });
    expect(h.sounds).toEqual(['messageSent']);
    expect(h.actions).toEqual([{ type: 'replace-message-id', oldId: 'local-1', message: expect.objectContaining({ id: 'srv-1' }) }]);
  });

  it('a body that matches no queued send leaves the queue alone and shows the service\'s row', async () => {
    await outbox.outbox_put(queued());
    const h = harness({ onScreen: true });
    await route(h, 'workspace.msg.ack', { workspace_id: WS, topic_id: TOPIC, message_id: 'srv-9', author_id: ME, body: 'другое', reply_to: 'r1' });
    expect((await outbox.outbox_list()).map((e) => e.id)).toEqual(['local-1']);
    expect(h.actions).toEqual([{ type: 'upsert-message', message: expect.objectContaining({ id: 'srv-9' }) }]);
  });

  it('a send the user deleted on its way is deleted on the service too and never shown', async () => {
    await outbox.outbox_put(queued({ deleteOnAck: true }));
    await store.put_message(pending_row());
    const h = harness({ onScreen: true });
    await route(h, 'workspace.msg.ack', { workspace_id: WS, topic_id: TOPIC, message_id: 'srv-1', author_id: ME, body: 'моё', client_id: 'local-1' });

    expect(await topic_rows()).toEqual([]);
    expect(h.env.frames.map((f) => [f.type, f.payload])).toEqual([['workspace.msg.delete', { workspace_id: WS, topic_id: TOPIC, message_id: 'srv-1' }]]);
    expect(h.actions).toEqual([]);
  });
});

describe('workspace.msg.edit.relay', () => {
  const annas = (over: Partial<LocalMessageRow> = {}): LocalMessageRow => ({ id: 'm1', peerId: KEY, from_id: ANNA, to_id: KEY, created_at: 600, plaintext: 'было', ...over });
  const edit = (over: Record<string, unknown> = {}) => ({ workspace_id: WS, topic_id: TOPIC, message_id: 'm1', author_id: ANNA, body: 'стало', ...over });

  it('the author\'s edit replaces the text and patches the screen', async () => {
    await store.put_message(annas());
    const h = harness({ onScreen: true });
    await route(h, 'workspace.msg.edit.relay', edit());
    expect(await store.get_message('m1')).toMatchObject({ plaintext: expect.stringContaining('стало'), edited: true });
    expect(h.refreshed).toEqual([WS]);
    expect(h.actions).toEqual([{ type: 'patch-message', messageId: 'm1', patch: expect.objectContaining({ plaintext: expect.stringContaining('стало'), edited: true }) }]);
  });

  it('an edit of a message not stored yet stores it as edited', async () => {
    const h = harness();
    await route(h, 'workspace.msg.edit.relay', edit({ message_id: 'm7' }));
    expect(await store.get_message('m7')).toMatchObject({ peerId: KEY, plaintext: expect.stringContaining('стало'), edited: true });
    expect(h.env.announced).toEqual([KEY]);
  });

  it.each([
    ['another member claims the message', edit({ author_id: 'mallory' })],
    ['the frame names another topic for the stored message', edit({ topic_id: 't2' })],
  ])('refuses an edit when %s', async (_name, payload) => {
    await store.put_message(annas());
    const h = harness({ onScreen: true });
    await route(h, 'workspace.msg.edit.relay', payload);
    const kept = await store.get_message('m1');
    expect([kept?.plaintext, Boolean(kept?.edited)]).toEqual(['было', false]);
    expect(await store.list_messages_for(OTHER_KEY)).toEqual([]);
    expect([h.env.announced, h.actions]).toEqual([[], []]);
  });
});

describe('workspace.reaction.relay', () => {
  it.each([
    ['on screen', true],
    ['elsewhere', false],
  ])('tells the topic list, and reaches the screen only when the topic is %s', async (_name, onScreen) => {
    const h = harness({ onScreen });
    await route(h, 'workspace.reaction.relay', { workspace_id: WS, topic_id: TOPIC, message_id: 'm1', user_id: ANNA, emoji: '👍', action: 'add' });
    expect(h.refreshed).toEqual([WS]);
    expect(h.actions).toEqual(onScreen ? [{ type: 'apply-workspace-reaction', messageId: 'm1', userId: ANNA, emoji: '👍', action: 'add', currentUserId: ME }] : []);
  });
});
