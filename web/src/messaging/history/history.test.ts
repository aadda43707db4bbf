import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { make_text_envelope, tombstone_envelope } from '../envelope';
import type { PageQuery, SyncPage } from '../rest/messageCalls';
import type { DmServerMessage } from '../rest/serverRecords';
import { fake_messaging_env } from '../testing/fakeMessagingEnv';

type Store = typeof import('../messageStore');
let store: Store;
let direct: typeof import('./directHistory');
let sync: typeof import('./syncReplay');

const ME = 'me';
const PEER = 'peer';

beforeEach(async () => {
  globalThis.indexedDB = new IDBFactory();
  vi.resetModules();
  (await import('../db')).setActiveUserId(ME);
  store = await import('../messageStore');
  direct = await import('./directHistory');
  sync = await import('./syncReplay');
  await store.put_contact({ user_id: PEER, username: 'peer' });
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

function message(n: number, over: Partial<DmServerMessage> = {}): DmServerMessage {
  return {
    id: `m${String(n).padStart(5, '0')}`,
    from_id: n % 2 ? PEER : ME,
    to_id: n % 2 ? ME : PEER,
    created_at: 1_000 + n,
    body: make_text_envelope(`text ${n}`),
    reply_to: null,
    deleted: false,
    delivered: false,
    read: false,
    edited: false,
    ...over,
  };
}

describe('merging a direct chat history', () => {
  it('pages back through the whole history from the last message of each page and stores every message once', async () => {
    const all = Array.from({ length: 1_003 }, (_, i) => message(i)).reverse(); // newest first, as served
    const queries: PageQuery[] = [];
    const env = fake_messaging_env({
      dm_history: async (_peer: string, query: PageQuery) => {
        queries.push(query);
        const limit = 'limit' in query ? query.limit : 0;
        const from = 'limit' in query && query.before ? all.findIndex((m) => m.id === query.before!.id) + 1 : 0;
        return all.slice(from, from + limit);
      },
    });
    await direct.merge_server_history(env, PEER);
    expect(queries).toEqual([
      { limit: 500 },
      { limit: 500, before: { time: all[499].created_at, id: all[499].id } },
      { limit: 500, before: { time: all[999].created_at, id: all[999].id } },
    ]);
    const rows = await store.list_messages_for(PEER);
    expect(rows.length).toBe(1_003);
    expect(rows[0].id).toBe('m00000');
    expect(env.announced).toEqual([PEER]);
  });

  it('keeps a local deletion when an older server copy still has the text, and ends quietly on a failure', async () => {
    await store.put_message({ id: 'm00001', peerId: PEER, from_id: PEER, to_id: ME, created_at: 1_001, plaintext: tombstone_envelope(), deleted: true });
    let calls = 0;
    const env = fake_messaging_env({
      dm_history: async () => {
        calls += 1;
        if (calls > 1) throw new Error('offline');
        return [message(1)];
      },
    });
    await direct.merge_server_history(env, PEER);
    await direct.merge_server_history(env, PEER);
    expect(await store.get_message('m00001')).toMatchObject({ deleted: true, plaintext: tombstone_envelope() });
  });

  it('acknowledges delivery only of undelivered incoming messages while the chat is shown', async () => {
    const env = fake_messaging_env({ dm_history: async () => [message(1), message(2), message(3, { delivered: true }), message(5, { deleted: true })] });
    env.selection = { kind: 'dm', peerId: PEER };
    await direct.merge_server_history(env, PEER);
    expect(env.frames.filter((f) => f.type === 'msg.delivery_ack').map((f) => f.payload.message_id)).toEqual(['m00001']);
  });
});

describe('the sync replay', () => {
  // A feed of events served after a cursor, like the service's.
  function feed(events: Array<[seq: number, message: DmServerMessage, event?: string]>) {
    const served: number[] = [];
    const call = async (after: number, limit: number): Promise<SyncPage> => {
      served.push(after);
      const page = events.filter(([seq]) => seq > after).slice(0, limit);
      return {
        events: page.map(([seq, m, event]) => ({ seq, message_id: m.id, event: event ?? 'message_created' })),
        messages: new Map(page.map(([, m]) => [m.id, m])),
      };
    };
    return { call, served };
  }

  it('replays page after page, raises the cursor to the highest seq applied and announces each changed chat', async () => {
    const events = Array.from({ length: 501 }, (_, i) => [i + 1, message(i)] as [number, DmServerMessage]);
    const { call, served } = feed(events);
    const env = fake_messaging_env({ sync: call });
    await new sync.SyncReplay(env).repair();
    expect(served).toEqual([0, 500]);
    expect(await store.get_sync_cursor()).toBe(501);
    expect((await store.list_messages_for(PEER)).length).toBe(501);
    expect(new Set(env.announced)).toEqual(new Set([PEER]));
  });

  it('marks edits, keeps the mark through a later read event, and leaves the cursor alone when nothing is newer', async () => {
    await store.advance_sync_cursor(10);
    const edited = message(2, { body: make_text_envelope('edited'), edited: true });
    const read = message(2, { body: make_text_envelope('edited'), read: true, delivered: true });
    const { call } = feed([
      [9, message(1)],
      [11, edited, 'message_edited'],
      [12, read, 'message_read'],
    ]);
    const env = fake_messaging_env({ sync: call });
    await new sync.SyncReplay(env).repair();
    expect(await store.get_message('m00002')).toMatchObject({ edited: true, read: true, plaintext: make_text_envelope('edited') });
    expect(await store.get_message('m00001')).toBeUndefined();
    expect(await store.get_sync_cursor()).toBe(12);

    const stale = feed([[12, message(3)]]);
    await new sync.SyncReplay(fake_messaging_env({ sync: stale.call })).repair();
    expect(await store.get_sync_cursor()).toBe(12);
  });

  it('repairs a gap: a live frame past a missed event moves nothing until the replay has applied the missed one', async () => {
    await store.advance_sync_cursor(3);
    expect(await store.advance_sync_cursor_if_next(5)).toBe(false);
    expect(await store.get_sync_cursor()).toBe(3);
    const { call } = feed([
      [4, message(4)],
      [5, message(5)],
    ]);
    await new sync.SyncReplay(fake_messaging_env({ sync: call })).repair();
    expect(await store.get_message('m00004')).toBeDefined();
    expect(await store.get_sync_cursor()).toBe(5);
    expect(await store.advance_sync_cursor_if_next(6)).toBe(true);
  });

  it('runs one replay at a time: a second call waits for the first and then runs its own', async () => {
    let release: (() => void) | null = null;
    const pages: number[] = [];
    const env = fake_messaging_env({
      sync: async (after: number) => {
        pages.push(after);
        if (pages.length === 1) await new Promise<void>((resolve) => (release = resolve));
        return after === 0 ? { events: [{ seq: 1, message_id: 'm00001', event: 'message_created' }], messages: new Map([['m00001', message(1)]]) } : { events: [], messages: new Map() };
      },
    });
    const replay = new sync.SyncReplay(env);
    const first = replay.repair();
    const second = replay.repair();
    await vi.waitFor(() => expect(release).not.toBeNull());
    expect(pages).toEqual([0]);
    release!();
    await Promise.all([first, second]);
    expect(pages).toEqual([0, 1]);
  });
});
