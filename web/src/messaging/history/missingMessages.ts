// Messages the screen refers to but does not hold: the targets of replies and the pinned
// messages. The local store answers first; the rest is fetched by id, 32 at a time.
import { conversation_key_of, parse_topic_key, parse_vault_key, same_conversation } from '../conversation';
import { envelope_reply_target } from '../envelope';
import type { MessagingEnv } from '../messagingEnv';
import { get_message, put_messages } from '../messageStore';
import { derive_vault_key, initSodium } from '../sodium';
import type { ConversationKey, LocalMessageRow } from '../types';
import { decode_server_message_row, topic_message_to_local, vault_note_to_row } from './decodeServer';
import { decode_context } from './directHistory';
import { batches } from './legacyConversion';
import { migrate_vault_rows } from './vaultNoteMigration';

export const LOOKUP_GROUP = 32;

/** Ids the screen refers to and does not show. */
export function missing_ids(state: ReturnType<MessagingEnv['getState']>): string[] {
  const shown = new Set(state.messages.map((m) => m.id));
  const wanted = new Set<string>();
  for (const row of state.messages) {
    const target = envelope_reply_target(row.plaintext);
    if (target && !shown.has(target)) wanted.add(target);
  }
  for (const pin of state.pinnedMessages) if (typeof pin.message_id === 'string' && !shown.has(pin.message_id)) wanted.add(pin.message_id);
  return [...wanted];
}

async function fetch_group(env: MessagingEnv, key: ConversationKey, ids: string[], tried: Set<string>): Promise<LocalMessageRow[]> {
  const topic = parse_topic_key(key);
  if (topic) {
    const messages = await env.calls.topic_messages(topic.workspaceId, topic.topicId, { ids });
    return messages.map((m) => topic_message_to_local(m, topic.workspaceId, topic.topicId));
  }
  const vaultId = parse_vault_key(key);
  if (vaultId) {
    const userId = env.ownUserId();
    const keys = env.keys();
    if (!userId || !keys) return [];
    await initSodium();
    const vaultKey = derive_vault_key(keys.secretKeyX);
    const notes = await env.calls.vault_notes(vaultId, { ids });
    void migrate_vault_rows(env, vaultId, notes, vaultKey, tried);
    return notes.map((note) => vault_note_to_row(note, vaultId, userId, vaultKey)).filter((row): row is LocalMessageRow => row !== null);
  }
  const ctx = await decode_context(env);
  if (!ctx) return [];
  const rows: LocalMessageRow[] = [];
  for (const message of await env.calls.dm_history(key, { ids })) {
    const row = await decode_server_message_row(message, ctx);
    if (row && row.peerId === key) rows.push(row);
  }
  return rows;
}

/**
 * Finds and shows the missing messages of the selection. `attempted` holds the ids tried since
 * the conversation was selected; a group that failed is taken out again, to be tried later.
 */
export async function fill_missing_messages(env: MessagingEnv, attempted: Set<string>, triedNotes: Set<string>): Promise<void> {
  const ref = env.selected();
  const key = conversation_key_of(ref);
  if (!key || !env.hasToken()) return;
  const still = () => same_conversation(env.selected(), ref);
  const ids = missing_ids(env.getState()).filter((id) => !attempted.has(id));
  if (ids.length === 0) return;
  for (const id of ids) attempted.add(id);
  const remote: string[] = [];
  for (const id of ids) {
    const local = await get_message(id);
    if (local && local.peerId === key) {
      if (still()) env.dispatch({ type: 'upsert-message', message: local });
    } else {
      remote.push(id);
    }
  }
  let found = false;
  for (const group of batches(remote, LOOKUP_GROUP)) {
    try {
      const rows = (await fetch_group(env, key, group, triedNotes)).filter((row) => group.includes(row.id));
      const stored = (await put_messages(rows)).filter((row): row is LocalMessageRow => row !== null && row.peerId === key);
      if (!still()) return;
      for (const row of stored) env.dispatch({ type: 'upsert-message', message: row });
      found = found || stored.length > 0;
    } catch {
      for (const id of group) attempted.delete(id);
    }
  }
  if (found) env.announce(key);
}
