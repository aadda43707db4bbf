// The three things that follow every change of a stored message: the store, the announcement to
// this tab and the others, and the row on screen when its conversation is the one shown.
import { conversation_key_of, ref_matches_key } from './conversation';
import type { MessagingEnv } from './messagingEnv';
import { get_message, patch_message, put_message } from './messageStore';
import type { ConversationKey, LocalMessageRow } from './types';

export function is_shown(env: Pick<MessagingEnv, 'selected'>, key: ConversationKey): boolean {
  return ref_matches_key(env.selected(), key);
}

export function selected_key(env: Pick<MessagingEnv, 'selected'>): ConversationKey | null {
  return conversation_key_of(env.selected());
}

/** Patches the stored row, announces its conversation and updates it on screen; null without a row. */
export async function patch_and_show(env: MessagingEnv, id: string, patch: Partial<LocalMessageRow>, announce = true): Promise<LocalMessageRow | null> {
  const row = await patch_message(id, patch);
  if (!row) return null;
  if (announce) env.announce(row.peerId);
  if (is_shown(env, row.peerId)) env.dispatch({ type: 'patch-message', messageId: id, patch: row });
  return row;
}

/** Stores a row and shows it when its conversation is on screen; null when the store refused it. */
export async function store_and_show(env: MessagingEnv, row: LocalMessageRow): Promise<LocalMessageRow | null> {
  const stored = await put_message(row);
  if (stored && is_shown(env, stored.peerId)) env.dispatch({ type: 'upsert-message', message: stored });
  return stored;
}

/**
 * Writes fields through the store's merge instead of its patch filter: `failed` then follows the
 * newest writer, so a message that failed, was retried and failed again shows as failed again.
 */
export async function merge_and_show(env: MessagingEnv, id: string, fields: Partial<LocalMessageRow>): Promise<LocalMessageRow | null> {
  const stored = await get_message(id);
  if (!stored) return null;
  const row = await put_message({ ...stored, ...fields, id });
  if (!row) return null;
  env.announce(row.peerId);
  if (is_shown(env, row.peerId)) env.dispatch({ type: 'patch-message', messageId: id, patch: row });
  return row;
}
