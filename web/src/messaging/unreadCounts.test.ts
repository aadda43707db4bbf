import 'fake-indexeddb/auto';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { MAIN_AI_BOT_USER_ID, topic_conversation_key } from './conversation';
import { make_text_envelope, tombstone_envelope } from './envelope';
import { fresh_store } from './testing/freshStore';
import type { LocalMessageRow } from './types';

type Store = typeof import('./messageStore');
type Db = typeof import('./db');
let store: Store;
let db: Db;

const ME = 'me';
const PEERS = ['anna', 'bob', MAIN_AI_BOT_USER_ID, topic_conversation_key('w1', 't1')];
const PERSONA_TEXT = make_text_envelope('p', null, { ai_surface: 'studio_vessa' });

beforeEach(async () => {
  ({ db, store } = await fresh_store(ME));
});

/** The counts as a full pass over every stored row gives them: what the kept counts must equal. */
async function recount(): Promise<Record<string, number>> {
  const { counts_as_unread } = await import('./rowRules');
  const rows = await (await db.open_user_db()).getAll('messages');
  const counts: Record<string, number> = {};
  for (const row of rows) if (counts_as_unread(row)) counts[row.peerId] = (counts[row.peerId] ?? 0) + 1;
  return counts;
}

async function kept(): Promise<Record<string, number>> {
  return Object.fromEntries(await store.count_unread_by_conversation());
}

function incoming(id: string, peerId: string, over: Partial<LocalMessageRow> = {}): LocalMessageRow {
  const to_id = peerId.startsWith('wt:') ? 't1' : ME;
  return { id, peerId, from_id: peerId.startsWith('wt:') ? 'someone' : peerId, to_id, created_at: Number(id.slice(1)) || 1, plaintext: make_text_envelope(id), ...over };
}

describe('kept unread counts', () => {
  type Step = [label: string, act: () => Promise<unknown>, expected: Record<string, number>];
  const steps: Step[] = [
    ['two incoming rows', () => store.put_messages([incoming('m1', 'anna'), incoming('m2', 'anna')]), { anna: 2 }],
    ['an own row does not count', () => store.put_message({ ...incoming('m3', 'anna'), from_id: ME, to_id: 'anna' }), { anna: 2 }],
    ['the same copy again changes nothing', () => store.put_message(incoming('m1', 'anna')), { anna: 2 }],
    ['read on another device', () => store.patch_message('m1', { read: true }), { anna: 1 }],
    ['a stale copy cannot take the receipt back', () => store.put_message(incoming('m1', 'anna', { read: false })), { anna: 1 }],
    ['delivered changes nothing', () => store.patch_message('m2', { delivered: true }), { anna: 1 }],
    ['an edit changes nothing', () => store.put_message(incoming('m2', 'anna', { plaintext: make_text_envelope('edited'), edited: true })), { anna: 1 }],
    ['deleted by its sender', () => store.put_message(incoming('m2', 'anna', { plaintext: tombstone_envelope() })), {}],
    ['a stale copy does not bring it back', () => store.put_message(incoming('m2', 'anna')), {}],
    ['a persona row of the main bot does not count, its chat does', () => store.put_messages([incoming('m4', MAIN_AI_BOT_USER_ID, { plaintext: PERSONA_TEXT }), incoming('m5', MAIN_AI_BOT_USER_ID)]), { [MAIN_AI_BOT_USER_ID]: 1 }],
    ['topic rows never count', () => store.put_message(incoming('m6', PEERS[3])), { [MAIN_AI_BOT_USER_ID]: 1 }],
    ['a refused copy under a known id changes nothing', () => store.put_message(incoming('m5', 'bob')), { [MAIN_AI_BOT_USER_ID]: 1 }],
    ['bob writes', () => store.put_message(incoming('m7', 'bob')), { [MAIN_AI_BOT_USER_ID]: 1, bob: 1 }],
    ['marking the bot chat seen clears it', () => store.mark_conversation_seen(MAIN_AI_BOT_USER_ID), { bob: 1 }],
    ['deleting the row', () => store.delete_message('m7'), {}],
    ['deleting a row that is not there', () => store.delete_message('nope'), {}],
  ];

  it('follow edits, deletions, reads and deliveries step by step', async () => {
    for (const [label, act, expected] of steps) {
      await act();
      expect({ label, counts: await kept() }).toEqual({ label, counts: expected });
      expect(await kept()).toEqual(await recount());
    }
  });

  it('marking seen stops at the last unseen row, and marks the persona rows too', async () => {
    await store.put_messages([
      incoming('m1', MAIN_AI_BOT_USER_ID, { plaintext: PERSONA_TEXT }),
      incoming('m2', MAIN_AI_BOT_USER_ID, { seenLocal: true }),
      incoming('m3', MAIN_AI_BOT_USER_ID),
    ]);
    expect(await store.mark_conversation_seen(MAIN_AI_BOT_USER_ID)).toEqual(['m3', 'm1']);
    expect(await store.mark_conversation_seen(MAIN_AI_BOT_USER_ID)).toEqual([]);
    expect(await kept()).toEqual({});
  });

  it('add a burst sharing one transaction onto the counts stored before it', async () => {
    await store.put_messages([incoming('m1', 'anna'), incoming('m2', 'anna'), incoming('m3', 'bob')]);
    await Promise.all([
      store.put_messages([incoming('m4', 'anna'), incoming('m1', 'anna', { read: true }), incoming('m5', 'bob'), incoming('m6', 'cat')]),
      store.patch_message('m2', { seenLocal: true }),
      store.delete_message('m3'),
    ]);
    expect(await kept()).toEqual({ anna: 1, bob: 1, cat: 1 });
    expect(await kept()).toEqual(await recount());
  });

  // Random sequences of every kind of write, some awaited one by one and some issued together so
  // they share transactions: the kept counts must always equal a full recount.
  it.each([1, 2, 3, 4, 5, 6, 7, 8])('equal a full recount after random writes (seed %i)', async (seed) => {
    let state = seed * 7919;
    const random = (n: number) => {
      state = (state * 1103515245 + 12345) % 2147483648;
      return state % n;
    };
    const id = () => `m${1 + random(30)}`;
    const peer = () => PEERS[random(PEERS.length)];
    const flags = (): Partial<LocalMessageRow> => {
      const pick = [{}, { read: true }, { seenLocal: true }, { read: false }, { deleted: true }, { plaintext: PERSONA_TEXT }, { plaintext: tombstone_envelope() }];
      return pick[random(pick.length)];
    };
    const write = (): Promise<unknown> => {
      switch (random(7)) {
        case 0:
          return store.put_message(incoming(id(), peer(), flags()));
        case 1:
          return store.put_messages(Array.from({ length: 1 + random(6) }, () => incoming(id(), peer(), flags())));
        case 2:
          return store.patch_message(id(), flags());
        case 3:
          return store.delete_message(id());
        case 4:
          return store.mark_conversation_seen(peer(), 1 + random(3));
        case 5:
          return store.put_message({ ...incoming(id(), peer()), from_id: ME, to_id: 'anna', peerId: 'anna' });
        default:
          return store.patch_message(id(), { seenLocal: true, delivered: true });
      }
    };
    for (let round = 0; round < 12; round += 1) {
      if (random(2) === 0) await write();
      else await Promise.all(Array.from({ length: 2 + random(8) }, write));
      expect(await kept()).toEqual(await recount());
    }
  });

  it('are not moved by inconsistent rows that readers purge', async () => {
    await store.put_message(incoming('m1', 'anna'));
    await (await db.open_user_db()).put('messages', { ...incoming('m2', 'anna'), from_id: 'x', to_id: 'y' });
    expect((await store.page_latest_messages('anna', 10)).map((r) => r.id)).toEqual(['m1']);
    await vi.waitFor(async () => expect(await (await db.open_user_db()).get('messages', 'm2')).toBeUndefined());
    expect(await kept()).toEqual({ anna: 1 });
  });
});
