// Opening a direct chat from the cache, paging back, and replaying the sync feed, each beside a
// bare idb twin on a database of the same schema in the same browser profile.
import * as db from '../../../web/src/messaging/db';
import { load_peer_messages_into_state } from '../../../web/src/messaging/history/localPage';
import { load_older_chat_messages } from '../../../web/src/messaging/history/olderMessages';
import { apply_sync_page } from '../../../web/src/messaging/history/syncReplay';
import * as store from '../../../web/src/messaging/messageStore';
import type { SyncPage } from '../../../web/src/messaging/rest/messageCalls';
import type { DmServerMessage } from '../../../web/src/messaging/rest/serverRecords';
import { fake_messaging_env } from '../../../web/src/messaging/testing/fakeMessagingEnv';
import type { LocalMessageRow } from '../../../web/src/messaging/types';
import { bare_put_batches, drop_user, timed } from '../page/bareIdb';
import { row_id } from '../page/rows';

const PEER = '00000000-0000-4000-8000-00000000beef';
const ME = 'me';
const PAGE = 50;
const SYNC_PAGE = 500;
const BATCH = 1000;

function server_message(i: number): DmServerMessage {
  const incoming = i % 3 !== 0;
  return {
    id: row_id(i),
    from_id: incoming ? PEER : ME,
    to_id: incoming ? ME : PEER,
    created_at: 1_700_000_000_000 + i * 1000,
    body: JSON.stringify({ content_type: 'text', v: 1, body: `message number ${i} with a little text in it`, reply_to: null, attachments: [] }),
    reply_to: null,
    deleted: false,
    delivered: true,
    read: incoming,
    edited: false,
  };
}

function cached_row(m: DmServerMessage): LocalMessageRow {
  return { id: m.id, peerId: PEER, from_id: m.from_id, to_id: m.to_id, created_at: m.created_at, plaintext: m.body, delivered: true, read: m.read, seenLocal: true, dmTransport: 'plain' };
}

async function sign_in_as(userId: string): Promise<void> {
  db.setActiveUserId(userId);
  await store.put_contact({ user_id: PEER, username: 'peer' });
}

async function bare_walk(userId: string, pages: number): Promise<number> {
  const bare = await db.open_user_db_for(userId);
  const range = IDBKeyRange.bound([PEER, 0, ''], [PEER, Number.MAX_SAFE_INTEGER, '\uffff']);
  let cursor = await bare.transaction('messages').store.index('by-peer-sort').openCursor(range, 'prev');
  let read = 0;
  while (cursor && read < PAGE * pages) {
    read += 1;
    cursor = await cursor.continue();
  }
  return read;
}

const historyBench = {
  /** Fills the cache of one chat with `count` messages (bare writes: the fill is not measured). */
  async fill(userId: string, count: number): Promise<void> {
    await sign_in_as(userId);
    await bare_put_batches(userId, Array.from({ length: count }, (_, i) => cached_row(server_message(i))), BATCH);
  },
  /** The chat opened from the cache (newest page on screen), then `pages` pages back. */
  async open(userId: string, pages: number): Promise<{ open: number; older: number; shown: number }> {
    await sign_in_as(userId);
    const env = fake_messaging_env({}, ME);
    env.selection = { kind: 'dm', peerId: PEER };
    env.dispatch({ type: 'set-selected-conversation', conversation: env.selection });
    const open = await timed(() => load_peer_messages_into_state(env, PEER, { markSeen: false }));
    const tried = new Set<string>();
    const older = await timed(async () => {
      for (let i = 0; i < pages; i += 1) await load_older_chat_messages(env, tried);
    });
    return { open, older, shown: env.getState().messages.length };
  },
  bareOpen: (userId: string, pages: number) => timed(() => bare_walk(userId, 1 + pages)),
  /** `count` sync events replayed in pages of 500, decoded and stored as the replay does. */
  async replay(userId: string, count: number): Promise<number> {
    await sign_in_as(userId);
    const ctx = { userId: ME, keys: null, contacts: new Map([[PEER, { user_id: PEER, username: 'peer' }]]), isViewing: () => false };
    const pages: SyncPage[] = [];
    for (let start = 0; start < count; start += SYNC_PAGE) {
      const messages = Array.from({ length: Math.min(SYNC_PAGE, count - start) }, (_, i) => server_message(start + i));
      pages.push({ events: messages.map((m, i) => ({ seq: start + i + 1, message_id: m.id, event: 'message_created' })), messages: new Map(messages.map((m) => [m.id, m])) });
    }
    return timed(async () => {
      for (const page of pages) await apply_sync_page(page, ctx);
    });
  },
  bareReplay: (userId: string, count: number) => {
    const rows = Array.from({ length: count }, (_, i) => cached_row(server_message(i)));
    return timed(() => bare_put_batches(userId, rows, BATCH));
  },
  drop: drop_user,
};

declare global {
  interface Window {
    historyBench: typeof historyBench;
  }
}
window.historyBench = historyBench;
