// Loading the conversation the user selected. Direct chats show the local cache at once and are
// completed from the service; topics and vaults show the service's latest page plus the user's
// own rows that are still on their way. Every step after an await checks that the same
// conversation (and user) is still selected, and quietly stops otherwise.
import type { ChatAction } from '../chatTypes';
import { is_message_topic, same_conversation, topic_conversation_key, vault_conversation_key, type ConversationRef } from '../conversation';
import { get_active_user, is_no_active_user_error } from '../db';
import type { MessagingEnv } from '../messagingEnv';
import { page_latest_messages, put_messages } from '../messageStore';
import { compare_rows } from '../ordering';
import { derive_vault_key, initSodium } from '../sodium';
import type { ConversationKey, LocalMessageRow } from '../types';
import { topic_message_to_local, vault_note_to_row } from './decodeServer';
import { load_peer_messages_into_state } from './localPage';
import { page_reactions } from './reactionSummaries';
import { topic_page, vault_page } from './serverPages';
import { reconcile_topic_outbox } from './topicOutboxReconcile';
import { migrate_vault_rows } from './vaultNoteMigration';

/** How far back the user's unsent rows are looked for among the local rows. */
export const OWN_PENDING_WINDOW = 200;

export type LoaderDeps = {
  repairSync(): Promise<void>;
  mergeServerHistory(peerId: string): Promise<void>;
};

type Check = () => boolean;

function stays_selected(env: MessagingEnv, ref: ConversationRef): Check {
  const user = get_active_user();
  return () => get_active_user() === user && same_conversation(env.selected(), ref);
}

function show(env: MessagingEnv, still: Check, action: Extract<ChatAction, { type: 'set-messages' }>): void {
  if (still()) env.dispatch(action);
}

/** The user's own pending rows among the newest local rows that the page does not hold. */
async function own_unsent_rows(key: ConversationKey, userId: string, have: ReadonlySet<string>): Promise<LocalMessageRow[]> {
  const recent = await page_latest_messages(key, OWN_PENDING_WINDOW);
  return recent.filter((row) => row.from_id === userId && row.pending === true && !have.has(row.id));
}

async function load_vault(env: MessagingEnv, vaultId: string, still: Check, tried: Set<string>): Promise<void> {
  const userId = env.ownUserId();
  const keys = env.keys();
  if (!userId || !keys) {
    show(env, still, { type: 'set-messages', messages: [] });
    return;
  }
  try {
    await initSodium();
    const vaultKey = derive_vault_key(keys.secretKeyX);
    const { page, hasOlder } = await vault_page(env, vaultId);
    if (!still()) return;
    void migrate_vault_rows(env, vaultId, page, vaultKey, tried);
    const rows = page.map((note) => vault_note_to_row(note, vaultId, userId, vaultKey)).filter((row): row is LocalMessageRow => row !== null);
    const own = await own_unsent_rows(vault_conversation_key(vaultId), userId, new Set(rows.map((r) => r.id)));
    env.dispatch({ type: 'set-error', error: null });
    show(env, still, { type: 'set-messages', messages: [...rows, ...own].sort(compare_rows), hasMoreOlder: hasOlder });
  } catch (error) {
    if (is_no_active_user_error(error)) return;
    show(env, still, { type: 'set-messages', messages: [] });
  }
}

async function load_topic(env: MessagingEnv, workspaceId: string, topicId: string, still: Check): Promise<void> {
  const userId = env.ownUserId();
  const key = topic_conversation_key(workspaceId, topicId);
  try {
    const { page, hasOlder } = await topic_page(env, workspaceId, topicId);
    if (!still()) return;
    const hidden = userId ? await reconcile_topic_outbox(env, key, page, page.length >= 50, userId) : new Set<string>();
    const visible = page.filter((m) => !hidden.has(m.id));
    const stored = (await put_messages(visible.map((m) => topic_message_to_local(m, workspaceId, topicId)))).filter(
      (row): row is LocalMessageRow => row !== null,
    );
    const own = userId ? await own_unsent_rows(key, userId, new Set(stored.map((r) => r.id))) : [];
    show(env, still, {
      type: 'set-messages',
      messages: [...stored, ...own].sort(compare_rows),
      hasMoreOlder: hasOlder,
      workspaceReactionsByMessageId: page_reactions(visible),
    });
  } catch (error) {
    if (is_no_active_user_error(error)) return;
    show(env, still, { type: 'set-messages', messages: [] });
    return;
  }
  try {
    await env.calls.mark_topic_read(workspaceId, topicId);
    env.hooks.refreshTopicList(workspaceId);
  } catch (error) {
    console.warn('topic read mark failed', error instanceof Error ? error.message : error);
  }
}

async function load_direct(env: MessagingEnv, peerId: string, still: Check, deps: LoaderDeps): Promise<void> {
  try {
    await load_peer_messages_into_state(env, peerId, { keepLoadingWhenEmpty: true, markSeen: true });
    await Promise.allSettled([deps.repairSync(), deps.mergeServerHistory(peerId)]);
    if (!still()) return;
    await load_peer_messages_into_state(env, peerId, { markSeen: true, keepWindow: true });
  } catch (error) {
    if (!is_no_active_user_error(error)) throw error;
  }
}

/**
 * Loads the selected conversation. `tried` remembers the legacy vault notes tried during this
 * selection.
 */
export async function load_conversation(env: MessagingEnv, ref: ConversationRef | null, deps: LoaderDeps, tried = new Set<string>()): Promise<void> {
  if (ref === null) {
    env.dispatch({ type: 'set-messages', messages: [] });
    return;
  }
  const still = stays_selected(env, ref);
  switch (ref.kind) {
    case 'vault-board':
    case 'vault-doc':
      show(env, still, { type: 'set-messages', messages: [], hasMoreOlder: false, conversationLoading: false });
      return;
    case 'vault':
      return load_vault(env, ref.vaultId, still, tried);
    case 'workspace-topic':
      if (!is_message_topic(ref)) {
        show(env, still, { type: 'set-messages', messages: [], hasMoreOlder: false, conversationLoading: false });
        return;
      }
      return load_topic(env, ref.workspaceId, ref.topicId, still);
    case 'dm':
      return load_direct(env, ref.peerId, still, deps);
  }
}
