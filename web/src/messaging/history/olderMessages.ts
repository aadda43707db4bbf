// Paging back. One page at a time; the result is dropped when the screen moved on meanwhile
// (another conversation, or another first row).
import { conversation_key_of, is_vault_key, parse_topic_key, parse_vault_key } from '../conversation';
import { get_active_user, is_no_active_user_error } from '../db';
import { set_error, type MessagingEnv } from '../messagingEnv';
import { page_older_messages } from '../messageStore';
import { derive_vault_key, initSodium } from '../sodium';
import type { LocalMessageRow } from '../types';
import { HISTORY_NOTICE } from '../sending/notices';
import { topic_message_to_local, vault_note_to_row } from './decodeServer';
import { decode_context, store_server_page } from './directHistory';
import { LOCAL_PAGE } from './localPage';
import { page_reactions } from './reactionSummaries';
import { SERVER_PAGE, topic_page, vault_page } from './serverPages';
import { migrate_vault_rows } from './vaultNoteMigration';

type First = { id: string; created_at: number };

async function older_topic(env: MessagingEnv, key: string, first: First, isCurrent: () => boolean): Promise<void> {
  const topic = parse_topic_key(key)!;
  const { page, hasOlder } = await topic_page(env, topic.workspaceId, topic.topicId, { time: first.created_at, id: first.id });
  if (!isCurrent()) return;
  const rows = page.map((m) => topic_message_to_local(m, topic.workspaceId, topic.topicId));
  env.dispatch({ type: 'prepend-messages', messages: rows, hasMoreOlder: hasOlder, workspaceReactionsMerge: page_reactions(page) });
}

async function older_vault(env: MessagingEnv, key: string, first: First, isCurrent: () => boolean, tried: Set<string>): Promise<void> {
  const vaultId = parse_vault_key(key)!;
  const userId = env.ownUserId();
  const keys = env.keys();
  if (!userId || !keys) return;
  await initSodium();
  const vaultKey = derive_vault_key(keys.secretKeyX);
  const { page, hasOlder } = await vault_page(env, vaultId, { time: first.created_at, id: first.id });
  if (!isCurrent()) return;
  void migrate_vault_rows(env, vaultId, page, vaultKey, tried);
  const rows = page.map((note) => vault_note_to_row(note, vaultId, userId, vaultKey)).filter((row): row is LocalMessageRow => row !== null);
  env.dispatch({ type: 'prepend-messages', messages: rows, hasMoreOlder: hasOlder });
}

async function older_direct(env: MessagingEnv, peerId: string, first: First, isCurrent: () => boolean): Promise<void> {
  let rows = await page_older_messages(peerId, first.created_at, first.id, LOCAL_PAGE);
  if (rows.length === 0 && env.hasToken() && env.isOnline()) {
    try {
      const ctx = await decode_context(env);
      const page = await env.calls.dm_history(peerId, { limit: SERVER_PAGE, before: { time: first.created_at, id: first.id } });
      if (ctx && page.length > 0) await store_server_page(env, peerId, page, ctx);
    } catch (error) {
      if (is_no_active_user_error(error)) throw error;
      // The service's copy is a bonus here; the local one decides what is shown.
    }
    rows = await page_older_messages(peerId, first.created_at, first.id, LOCAL_PAGE);
  }
  const hasOlder = rows.length === LOCAL_PAGE && (await page_older_messages(peerId, rows[0].created_at, rows[0].id, 1)).length > 0;
  if (!isCurrent()) return;
  env.dispatch({ type: 'prepend-messages', messages: rows, hasMoreOlder: hasOlder });
}

/** `loadOlderChatMessages`: `tried` is the selection's set of legacy vault notes already tried. */
export async function load_older_chat_messages(env: MessagingEnv, tried: Set<string>): Promise<void> {
  const state = env.getState();
  const key = conversation_key_of(state.selectedConversation);
  const first = state.messages[0];
  const user = get_active_user();
  if (!key || !first || !state.chatHasMoreOlder || user === null) return;
  const isCurrent = () => get_active_user() === user && conversation_key_of(env.selected()) === key && env.getState().messages[0]?.id === first.id;
  const serverPaged = parse_topic_key(key) !== null || is_vault_key(key);
  if (serverPaged && !env.isOnline()) {
    set_error(env, HISTORY_NOTICE.olderOffline);
    return;
  }
  try {
    if (parse_topic_key(key)) await older_topic(env, key, first, isCurrent);
    else if (is_vault_key(key)) await older_vault(env, key, first, isCurrent, tried);
    else await older_direct(env, key, first, isCurrent);
  } catch (error) {
    if (is_no_active_user_error(error)) return;
    if (serverPaged && isCurrent()) set_error(env, HISTORY_NOTICE.olderFailed);
  }
}
