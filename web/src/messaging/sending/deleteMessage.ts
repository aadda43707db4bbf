// Deleting a message. A message the service already has is deleted there first: only when the
// socket (or the vault call) took the deletion does the local copy change, so a deletion made
// offline never looks done while the peer still sees the message.
import { parse_topic_key, parse_vault_key, ref_matches_key } from '../conversation';
import { tombstone_envelope } from '../envelope';
import { show_failure, type MessagingEnv } from '../messagingEnv';
import { delete_message, is_row_deleted, outbox_delete, outbox_get, outbox_put, put_message } from '../messageStore';
import { is_shown } from '../rowUpdates';
import type { LocalMessageRow } from '../types';
import { SEND_NOTICE } from './notices';

async function remove_everywhere(env: MessagingEnv, row: LocalMessageRow): Promise<void> {
  await outbox_delete(row.id).catch(() => undefined);
  await delete_message(row.id);
  env.dispatch({ type: 'remove-message', messageId: row.id });
  env.announce(row.peerId);
}

async function store_tombstone(env: MessagingEnv, row: LocalMessageRow): Promise<void> {
  const stored = await put_message({ ...row, plaintext: tombstone_envelope(), deleted: true });
  if (!stored) return;
  env.announce(row.peerId);
  if (is_shown(env, row.peerId)) env.dispatch({ type: 'patch-message', messageId: row.id, patch: stored });
}

async function delete_topic_message(env: MessagingEnv, row: LocalMessageRow, workspaceId: string, topicId: string): Promise<void> {
  if (row.pending === true) {
    const entry = await outbox_get(row.id);
    if (entry?.sentAtLeastOnce) {
      // The service may already hold it: delete it there when its acknowledgement names it.
      await outbox_put({ ...entry, deleteOnAck: true });
      await delete_message(row.id);
      env.dispatch({ type: 'remove-message', messageId: row.id });
      env.announce(row.peerId);
      return;
    }
    await remove_everywhere(env, row);
    return;
  }
  if (!env.sendFrame('workspace.msg.delete', { workspace_id: workspaceId, topic_id: topicId, message_id: row.id }, env.newId())) {
    show_failure(env, SEND_NOTICE.editNotTaken);
    return;
  }
  // The list on screen changes when the service relays the deletion.
  await outbox_delete(row.id).catch(() => undefined);
  await delete_message(row.id);
}

async function delete_vault_note(env: MessagingEnv, row: LocalMessageRow, vaultId: string): Promise<void> {
  if (row.from_id !== env.ownUserId()) return;
  if (row.pending === true) {
    await remove_everywhere(env, row);
    return;
  }
  try {
    await env.calls.delete_vault_note(vaultId, row.id);
  } catch {
    show_failure(env, SEND_NOTICE.vaultDeleteFailed);
    return;
  }
  await store_tombstone(env, row);
}

async function delete_direct_message(env: MessagingEnv, row: LocalMessageRow): Promise<void> {
  if (row.from_id !== env.ownUserId()) return;
  if (row.pending !== true && !env.sendFrame('msg.delete', { message_id: row.id }, env.newId())) {
    show_failure(env, SEND_NOTICE.editNotTaken);
    return;
  }
  await outbox_delete(row.id).catch(() => undefined);
  await store_tombstone(env, row);
  // A pending message may already be with the service (its frame was taken, the
  // acknowledgement not yet back): the deletion follows it there.
  if (row.pending === true) env.sendFrame('msg.delete', { message_id: row.id }, env.newId());
}

/** `deleteMessage`. */
export async function delete_chat_message(env: MessagingEnv, row: LocalMessageRow): Promise<void> {
  if (is_row_deleted(row) || !ref_matches_key(env.selected(), row.peerId)) return;
  const topic = parse_topic_key(row.peerId);
  if (topic) return delete_topic_message(env, row, topic.workspaceId, topic.topicId);
  const vaultId = parse_vault_key(row.peerId);
  if (vaultId) return delete_vault_note(env, row, vaultId);
  return delete_direct_message(env, row);
}
