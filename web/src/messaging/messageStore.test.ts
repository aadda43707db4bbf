import 'fake-indexeddb/auto';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { MAIN_AI_BOT_USER_ID, SIGMA_AI_BOT_USER_ID, topic_conversation_key } from './conversation';
import { make_image_envelope, make_text_envelope, tombstone_envelope, type ImageRefServer } from './envelope';
import { fresh_store } from './testing/freshStore';
import type { LocalMessageRow, OutboxEntry } from './types';

type Store = typeof import('./messageStore');
type Db = typeof import('./db');
let store: Store;
let db: Db;

const ME = 'me';
const PEER = 'peer';
const TOPIC = topic_conversation_key('w1', 't1');

beforeEach(async () => {
  ({ db, store } = await fresh_store(ME));
});

function row(over: Partial<LocalMessageRow> = {}): LocalMessageRow {
  return { id: 'm1', peerId: PEER, from_id: PEER, to_id: ME, created_at: 1000, plaintext: make_text_envelope('hi'), ...over };
}
const own = (over: Partial<LocalMessageRow> = {}) => row({ from_id: ME, to_id: PEER, ...over });

describe('merge rules', () => {
  type Case = [name: string, stored: LocalMessageRow, incoming: LocalMessageRow, expected: Partial<LocalMessageRow>, absent?: string[]];
  const cases: Case[] = [
    // sender's pending copy, then the server's copy (history page / sync feed)
    ['server copy of a pending own message keeps the local time', own({ pending: true, seenLocal: true, created_at: 1000 }), own({ pending: false, created_at: 2000 }), { pending: false, created_at: 1000, seenLocal: true }],
    ['a later server copy takes the server time', own({ pending: false, created_at: 1000 }), own({ created_at: 2000 }), { created_at: 2000, pending: false }],
    ['a peer copy replaces the time', row({ created_at: 1000 }), row({ created_at: 3000 }), { created_at: 3000 }],
    ['an incoming time of 0 keeps the stored time', row({ created_at: 1000 }), row({ created_at: 0 }), { created_at: 1000 }],
    // flags: false wins for pending / queued
    ['queued false from the socket beats a later queued true', own({ queued: false, pending: true }), own({ queued: true, pending: true }), { queued: false, pending: true }],
    ['pending true on both sides stays true', own({ pending: true }), own({ pending: true }), { pending: true }],
    ['no pending on either side stays absent', row(), row(), {}, ['pending', 'queued', 'delivered', 'read', 'seenLocal', 'failed']],
    // true wins for receipts
    ['a receipt is not taken back by an older copy', own({ delivered: true, read: true }), own({ delivered: false, read: false }), { delivered: true, read: true }],
    ['seenLocal false from the server stays true locally', row({ seenLocal: true }), row({ seenLocal: false }), { seenLocal: true }],
    ['read false where nothing was known becomes false', row(), row({ read: false }), { read: false }],
    // failed follows the newest writer
    ['failed follows the incoming boolean', own({ failed: true }), own({ failed: false }), { failed: false }],
    ['failed stays when the incoming row says nothing', own({ failed: true }), own(), { failed: true }],
    // text and deletion
    ['an edit replaces the text', row(), row({ plaintext: make_text_envelope('edited'), edited: true }), { plaintext: make_text_envelope('edited'), edited: true }],
    ['an empty incoming text keeps the stored text', row(), row({ plaintext: '' }), { plaintext: make_text_envelope('hi') }],
    ['a tombstone marks the row deleted', row(), row({ plaintext: tombstone_envelope() }), { plaintext: tombstone_envelope(), deleted: true }],
    ['a deleted flag writes the tombstone', row(), row({ deleted: true }), { plaintext: tombstone_envelope(), deleted: true }],
    ['a stale copy does not bring a deleted row back', row({ deleted: true, plaintext: tombstone_envelope() }), row({ plaintext: make_text_envelope('old'), deleted: false, read: true }), { plaintext: tombstone_envelope(), deleted: true, read: true }],
    ['a tombstone text alone counts as deleted', row({ plaintext: tombstone_envelope() }), row({ plaintext: make_text_envelope('old') }), { plaintext: tombstone_envelope(), deleted: true }],
    // other fields: incoming wins when present
    ['clientId and dmTransport come from the incoming row', own({ dmTransport: 'plain' }), own({ dmTransport: 'e2e', clientId: 'c1' }), { dmTransport: 'e2e', clientId: 'c1' }],
  ];

  it.each(cases)('%s', (_name, stored, incoming, expected, absent = []) => {
    const merged = store.merge_message_rows(stored, incoming, ME);
    expect(merged).toMatchObject(expected);
    for (const key of absent) expect(merged).not.toHaveProperty(key);
  });

  it('gives the same flags whichever of two copies arrives first', () => {
    const local = own({ pending: true, queued: true, seenLocal: true });
    const receipt = own({ delivered: true, read: true, pending: false, queued: false });
    const a = store.merge_message_rows(store.merge_message_rows(undefined, local, ME), receipt, ME);
    const b = store.merge_message_rows(store.merge_message_rows(undefined, receipt, ME), local, ME);
    for (const flag of ['pending', 'queued', 'delivered', 'read', 'seenLocal'] as const) expect(a[flag]).toBe(b[flag]);
  });

  it('normalises topic rows when they are stored', () => {
    const ref: ImageRefServer = { kind: 'image', storage: 'server', workspace_id: 'w1', blob_id: 'b', mime: 'image/png', width: 1, height: 1 };
    const topicRow = row({ peerId: TOPIC, to_id: 't1', plaintext: make_text_envelope(make_image_envelope('c', ref), 'r') });
    expect(store.merge_message_rows(undefined, topicRow, ME).plaintext).toBe(make_image_envelope('c', [ref], 'r'));
  });
});

describe('put_message and patch_message', () => {
  it('writes and merges in the store', async () => {
    expect(await store.put_message(own({ pending: true, seenLocal: true }))).not.toBeNull();
    await store.put_message(own({ pending: false, created_at: 5000 }));
    expect(await store.get_message('m1')).toMatchObject({ pending: false, created_at: 1000 });
  });

  it('rejects an inconsistent direct row; accepts a vault row from the owner to the owner', async () => {
    expect(await store.put_message(row({ peerId: 'x', from_id: 'a', to_id: 'b' }))).toBeNull();
    expect(await store.get_message('m1')).toBeUndefined();
    expect(await store.put_message(row({ peerId: 'vault:v1', from_id: ME, to_id: ME }))).not.toBeNull();
  });

  it('refuses a copy that names another conversation or sender under a known id', async () => {
    await store.put_message(row({ plaintext: make_text_envelope('original') }));
    // another contact reuses the id in their own chat
    expect(await store.put_message(row({ peerId: 'mallory', from_id: 'mallory', plaintext: make_text_envelope('forged') }))).toBeNull();
    expect(await store.patch_message('m1', { from_id: 'mallory' })).toBeNull();
    expect((await store.get_message('m1'))!.plaintext).toBe(make_text_envelope('original'));
  });

  it('merges a batch exactly like consecutive single puts, duplicates and refusals included', async () => {
    await store.put_message(row({ id: 'known', plaintext: make_text_envelope('original') }));
    const batch = [
      own({ id: 'a', pending: true, seenLocal: true, created_at: 1 }),
      own({ id: 'a', pending: false, created_at: 9 }),
      own({ id: 'a', delivered: true }),
      row({ id: 'known', peerId: 'mallory', from_id: 'mallory' }),
      row({ id: 'bad', peerId: 'x', from_id: 'y', to_id: 'z' }),
      row({ id: 'b', deleted: true }),
    ];
    const results = await store.put_messages(batch);
    expect(results.map((r) => r?.id ?? null)).toEqual(['a', 'a', 'a', null, null, 'b']);
    expect(await store.get_message('a')).toMatchObject({ pending: false, seenLocal: true, delivered: true, created_at: 1000 });
    expect((await store.get_message('known'))!.plaintext).toBe(make_text_envelope('original'));
    expect(await store.get_message('bad')).toBeUndefined();
    expect(await store.get_message('b')).toMatchObject({ deleted: true, plaintext: tombstone_envelope() });
    expect(await store.put_messages([])).toEqual([]);
  });

  it('refuses a copy whose recipient would leave the stored row outside its conversation', async () => {
    await store.put_message(own());
    expect(await store.put_message(own({ to_id: 'someone-else' }))).toBeNull();
    expect((await store.get_message('m1'))!.to_id).toBe(PEER);
  });

  it('drops patches that would take back confirmations and receipts', async () => {
    await store.put_message(own({ failed: false, read: true, pending: false }));
    expect(await store.patch_message('m1', { failed: true, read: false, pending: true })).toMatchObject({ failed: false, read: true, pending: false });
    expect(await store.patch_message('nope', { read: true })).toBeNull();
  });

  it('confirms a direct message: flags first, then the server time', async () => {
    await store.put_message(own({ pending: true, queued: true, created_at: 1000 }));
    await store.patch_message('m1', { pending: false, queued: false, failed: false });
    expect(await store.patch_message('m1', { created_at: 1500 })).toMatchObject({ pending: false, queued: false, failed: false, created_at: 1500 });
  });

  it('keeps the local time when the server time is patched while still pending', async () => {
    await store.put_message(own({ pending: true, created_at: 1000 }));
    expect((await store.patch_message('m1', { created_at: 1500 }))!.created_at).toBe(1000);
  });

  it('serialises concurrent writers of one message', async () => {
    await Promise.all([
      store.put_message(own({ pending: true, seenLocal: true })),
      store.patch_message('m1', { delivered: true }),
      store.put_message(own({ pending: false, read: true })),
    ]);
    expect(await store.get_message('m1')).toMatchObject({ pending: false, read: true, seenLocal: true });
  });
});

describe('reads', () => {
  async function seed(rows: LocalMessageRow[]) {
    const user = await db.open_user_db();
    for (const r of rows) await user.put('messages', r);
  }

  it('orders by time, then id by code units, and pages strictly before (time, id)', async () => {
    await seed([
      row({ id: 'b', created_at: 10 }),
      row({ id: 'a', created_at: 10 }),
      row({ id: 'Z', created_at: 10 }),
      row({ id: 'c', created_at: 5 }),
      row({ id: 'd', created_at: 20 }),
      row({ id: 'x', peerId: 'other', from_id: 'other' }),
    ]);
    expect((await store.list_messages_for(PEER)).map((r) => r.id)).toEqual(['c', 'Z', 'a', 'b', 'd']);
    expect((await store.page_latest_messages(PEER, 3)).map((r) => r.id)).toEqual(['a', 'b', 'd']);
    expect((await store.page_older_messages(PEER, 10, 'a', 10)).map((r) => r.id)).toEqual(['c', 'Z']);
    expect((await store.page_older_messages(PEER, 10, 'Z', 10)).map((r) => r.id)).toEqual(['c']);
    expect(await store.page_latest_messages(PEER, 0)).toEqual([]);
  });

  it('skips and purges inconsistent rows met while reading', async () => {
    await seed([row({ id: 'good' }), row({ id: 'bad', from_id: 'a', to_id: 'b', created_at: 2000 })]);
    expect((await store.page_latest_messages(PEER, 1)).map((r) => r.id)).toEqual(['good']);
    await vi.waitFor(async () => expect(await (await db.open_user_db()).get('messages', 'bad')).toBeUndefined());
    await seed([row({ id: 'bad2', from_id: 'a', to_id: 'b' })]);
    expect(await store.get_message('bad2')).toBeUndefined();
    expect(await (await db.open_user_db()).get('messages', 'bad2')).toBeUndefined();
  });

  it('normalises topic rows read from the store and rewrites them', async () => {
    const ref: ImageRefServer = { kind: 'image', storage: 'server', workspace_id: 'w1', blob_id: 'b', mime: 'image/png', width: 1, height: 1 };
    const wrapped = make_text_envelope(make_image_envelope('c', ref), null);
    await seed([row({ peerId: TOPIC, to_id: 't1', plaintext: wrapped })]);
    const [read] = await store.list_messages_for(TOPIC);
    expect(read.plaintext).toBe(make_image_envelope('c', [ref], null));
    await vi.waitFor(async () => expect((await (await db.open_user_db()).get('messages', 'm1'))!.plaintext).toBe(read.plaintext));
  });

  it('counts unread incoming direct rows, leaving out read, seen, deleted, own and persona rows', async () => {
    const persona = make_text_envelope('p', null, { ai_surface: 'studio_vessa' });
    await store.put_messages([
      row({ id: '1' }),
      row({ id: '2' }),
      row({ id: '3', read: true }),
      row({ id: '4', seenLocal: true }),
      row({ id: '5', deleted: true, plaintext: tombstone_envelope() }),
      own({ id: '6' }),
      row({ id: '7', peerId: MAIN_AI_BOT_USER_ID, from_id: MAIN_AI_BOT_USER_ID, plaintext: persona }),
      row({ id: '8', peerId: MAIN_AI_BOT_USER_ID, from_id: MAIN_AI_BOT_USER_ID }),
      row({ id: '9', peerId: TOPIC, from_id: 'someone', to_id: 't1' }),
    ]);
    expect(Object.fromEntries(await store.count_unread_by_conversation())).toEqual({ [PEER]: 2, [MAIN_AI_BOT_USER_ID]: 1 });
  });

  it('tells the row surfaces apart', () => {
    expect(store.row_surface(row({ from_id: SIGMA_AI_BOT_USER_ID, peerId: SIGMA_AI_BOT_USER_ID }))).toBe('sigma');
    expect(store.row_surface(row())).toBeNull();
    expect(store.row_surface(own({ peerId: MAIN_AI_BOT_USER_ID, to_id: MAIN_AI_BOT_USER_ID }))).toBe('dm');
    const studio = own({ peerId: MAIN_AI_BOT_USER_ID, to_id: MAIN_AI_BOT_USER_ID, plaintext: make_text_envelope('x', null, { ai_surface: 'studio_vessa' }) });
    expect(store.row_surface(studio)).toBe('studio_vessa');
    // the text mentions the surface but the meta does not say so
    expect(store.row_surface(own({ peerId: MAIN_AI_BOT_USER_ID, to_id: MAIN_AI_BOT_USER_ID, plaintext: make_text_envelope('studio_vessa') }))).toBe('dm');
  });

  it('finds the latest visible row, skipping persona rows', async () => {
    const persona = make_text_envelope('p', null, { ai_surface: 'studio_vessa' });
    await seed([
      row({ id: 'a', peerId: MAIN_AI_BOT_USER_ID, from_id: MAIN_AI_BOT_USER_ID, created_at: 1 }),
      row({ id: 'b', peerId: MAIN_AI_BOT_USER_ID, from_id: MAIN_AI_BOT_USER_ID, created_at: 2, plaintext: persona }),
    ]);
    expect((await store.latest_visible_message(MAIN_AI_BOT_USER_ID))!.id).toBe('a');
  });

  it('marks unseen incoming rows seen, newest first, up to the limit', async () => {
    await store.put_messages([
      row({ id: 'a', created_at: 1 }),
      row({ id: 'b', created_at: 2 }),
      row({ id: 'c', created_at: 3, read: true }),
      own({ id: 'd', created_at: 4 }),
      row({ id: 'e', created_at: 5 }),
      row({ id: 'f', created_at: 6, deleted: true, plaintext: tombstone_envelope() }),
    ]);
    expect(await store.mark_conversation_seen(PEER, 2)).toEqual(['e', 'b']);
    expect(await store.mark_conversation_seen(PEER)).toEqual(['a']);
    expect(await store.mark_conversation_seen(PEER)).toEqual([]);
    expect((await store.get_message('e'))!.seenLocal).toBe(true);
    expect((await store.get_message('d'))!.seenLocal).toBeUndefined();
  });

  it('fails with NoActiveUserError once the user signed out', async () => {
    db.setActiveUserId(null);
    await expect(store.put_message(row())).rejects.toThrow(db.NoActiveUserError);
  });
});

describe('outbox', () => {
  const entry = (id: string, created_at: number, peerId = PEER): OutboxEntry => ({
    id,
    kind: 'dm',
    peerId,
    created_at,
    attempts: 0,
    dmPlaintext: { to: peerId, body: make_text_envelope(id) },
  });

  it('lists in send order, globally and per conversation', async () => {
    await store.outbox_put(entry('b', 2));
    await store.outbox_put(entry('a', 2));
    await store.outbox_put(entry('c', 1, 'other'));
    expect((await store.outbox_list()).map((e) => e.id)).toEqual(['c', 'a', 'b']);
    expect((await store.outbox_list_for(PEER)).map((e) => e.id)).toEqual(['a', 'b']);
    await store.outbox_delete('a');
    expect(await store.outbox_get('a')).toBeUndefined();
  });

  it('refuses the 101st new entry but lets stored ones be rewritten', async () => {
    for (let i = 0; i < 100; i++) await store.outbox_put(entry(`e${i}`, i));
    await expect(store.outbox_put(entry('new', 500))).rejects.toThrow('outbox full');
    await store.outbox_put({ ...entry('e5', 5), attempts: 3 });
    expect((await store.outbox_get('e5'))!.attempts).toBe(3);
    expect(await store.outbox_list()).toHaveLength(100);
  });

  it('lets only one of two concurrent writers take the last place', async () => {
    for (let i = 0; i < 99; i++) await store.outbox_put(entry(`e${i}`, i));
    const results = await Promise.allSettled([store.outbox_put(entry('x', 1)), store.outbox_put(entry('y', 2))]);
    expect(results.filter((r) => r.status === 'rejected')).toHaveLength(1);
    expect(await store.outbox_list()).toHaveLength(100);
  });
});

describe('cursors and contacts', () => {
  it.each([
    [[5], 5],
    [[5, 3], 5],
    [[5, -1], 5],
    [[5.9], 5],
    [[-4], 0],
    [[NaN, 2], 2],
  ])('advance_sync_cursor over %j ends at %i', async (steps, expected) => {
    for (const n of steps) await store.advance_sync_cursor(n);
    expect(await store.get_sync_cursor()).toBe(expected);
  });

  it('reads a malformed cursor as 0 and advances a live cursor only by one step', async () => {
    await (await db.open_user_db()).put('meta', { value: 'x' }, 'sync.last_seq');
    expect(await store.get_sync_cursor()).toBe(0);
    expect(await store.advance_sync_cursor_if_next(2)).toBe(false);
    expect(await store.advance_sync_cursor_if_next(1)).toBe(true);
    expect(await store.advance_sync_cursor_if_next(1)).toBe(false);
    expect(await store.get_sync_cursor()).toBe(1);
  });

  it('two tabs routing the same frames take every cursor step exactly once', async () => {
    // A second page of the same profile: its own module instances and its own connection.
    vi.resetModules();
    const otherDb: Db = await import('./db');
    const otherStore: Store = await import('./messageStore');
    otherDb.setActiveUserId(ME);
    const LAST = 40;
    const route_all = async (tab: Store) => {
      let moved = 0;
      for (let seq = 1; seq <= LAST; seq += 1) if (await tab.advance_sync_cursor_if_next(seq)) moved += 1;
      return moved;
    };
    const [here, there] = await Promise.all([route_all(store), route_all(otherStore)]);
    expect(here + there).toBe(LAST);
    expect(await store.get_sync_cursor()).toBe(LAST);
    expect(await otherStore.get_sync_cursor()).toBe(LAST);
  });

  it('stores the migration progress rounded down and floored at 0', async () => {
    expect(await store.get_dm_migration_progress()).toBe(0);
    await store.set_dm_migration_progress(7.8);
    expect(await store.get_dm_migration_progress()).toBe(7);
    await store.set_dm_migration_progress(-3);
    expect(await store.get_dm_migration_progress()).toBe(0);
  });

  it('replaces all contacts in one go', async () => {
    await store.put_contact({ user_id: 'a', username: 'anna' });
    await store.put_contact({ user_id: 'b', username: 'bob' });
    await store.replace_all_contacts([{ user_id: 'b', username: 'bobby' }, { user_id: 'c', username: 'carl' }]);
    expect((await store.list_contacts()).map((c) => [c.user_id, c.username])).toEqual([['b', 'bobby'], ['c', 'carl']]);
    await store.delete_contact('c');
    expect(await store.get_contact('c')).toBeUndefined();
  });
});
