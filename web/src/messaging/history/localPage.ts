// Showing a conversation from the local store: the newest page, plus what the screen holds that
// the store's page lacks (rows still on their way, and for topics and vaults every shown row,
// since their history lives on the server).
import { conversation_key_of, is_non_direct_key, MAIN_AI_BOT_USER_ID } from '../conversation';
import { get_active_user, is_no_active_user_error } from '../db';
import type { MessagingEnv } from '../messagingEnv';
import { is_persona_row, page_latest_messages, page_older_messages } from '../messageStore';
import { compare_rows } from '../ordering';
import type { ConversationKey, LocalMessageRow } from '../types';
import { mark_chat_seen } from './seenMarking';

export const LOCAL_PAGE = 50;
export const MAIN_BOT_LOCAL_PAGE = 300;

export type LocalLoadOptions = {
  keepLoadingWhenEmpty?: boolean;
  markSeen?: boolean;
  /** A reload after a change: keeps at least as many rows as the screen holds (older pages stay). */
  keepWindow?: boolean;
};

function keeps_shown_row(key: ConversationKey, row: LocalMessageRow): boolean {
  return row.pending === true || row.queued === true || row.failed === true || is_non_direct_key(key) || is_persona_row(row);
}

/** `loadPeerMessagesIntoState`. */
export async function load_peer_messages_into_state(env: MessagingEnv, key: ConversationKey, options: LocalLoadOptions = {}): Promise<void> {
  const user = get_active_user();
  const selection = env.selected();
  if (conversation_key_of(selection) !== key) return;
  try {
    const state = env.getState();
    const shownOfKey = state.messages.filter((m) => m.peerId === key);
    const base = key === MAIN_AI_BOT_USER_ID ? MAIN_BOT_LOCAL_PAGE : LOCAL_PAGE;
    const size = options.keepWindow ? Math.max(base, shownOfKey.length) : base;
    const page = await page_latest_messages(key, size);
    const have = new Set(page.map((r) => r.id));
    // A reload keeps every shown row (looked-up reply targets stand far back in time).
    const kept = shownOfKey.filter((r) => !have.has(r.id) && (options.keepWindow === true || keeps_shown_row(key, r)));
    const rows = [...page, ...kept].sort(compare_rows);
    const oldest = rows[0];
    let hasOlder = oldest ? (await page_older_messages(key, oldest.created_at, oldest.id, 1)).length > 0 : false;
    // Topic and vault history lives on the server: a reload keeps what the loader found there.
    if (is_non_direct_key(key) && options.keepWindow) hasOlder = hasOlder || env.getState().chatHasMoreOlder;
    if (get_active_user() !== user || conversation_key_of(env.selected()) !== key) return;
    env.dispatch({
      type: 'set-messages',
      messages: rows,
      hasMoreOlder: hasOlder,
      conversationLoading: rows.length === 0 && options.keepLoadingWhenEmpty === true,
      workspaceReactionsByMessageId: env.getState().workspaceReactionsByMessageId,
    });
  } catch (error) {
    if (is_no_active_user_error(error)) return;
    throw error;
  }
  env.hooks.refreshUnreadCounts();
  if (options.markSeen) {
    // After the current task, so the list is drawn before the receipts go.
    void env.sleep(0).then(() => mark_chat_seen(env, key)).catch((error) => {
      if (!is_no_active_user_error(error)) console.warn('seen marking failed', error);
    });
  }
}
