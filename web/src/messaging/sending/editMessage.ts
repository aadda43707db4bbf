// Editing the user's own text messages. Edits travel as frames only: the shown row changes when
// the service relays the edit back.
import { is_vault_key, parse_topic_key, ref_matches_key } from '../conversation';
import { make_text_envelope, parse_envelope } from '../envelope';
import { show_failure, type MessagingEnv } from '../messagingEnv';
import { get_contact, is_row_deleted } from '../messageStore';
import type { LocalMessageRow } from '../types';
import { box_for_both, contact_public_key_x } from './legacyBox';
import { SEND_NOTICE } from './notices';

function is_editable(env: MessagingEnv, row: LocalMessageRow): boolean {
  return (
    row.from_id === env.ownUserId() &&
    !is_row_deleted(row) &&
    row.pending !== true &&
    ref_matches_key(env.selected(), row.peerId) &&
    parse_envelope(row.plaintext)?.content_type === 'text'
  );
}

async function legacy_edit_payload(env: MessagingEnv, row: LocalMessageRow, envelope: string): Promise<Record<string, unknown> | null> {
  const keys = env.keys();
  if (!keys) {
    show_failure(env, SEND_NOTICE.legacyEditWithoutKeys);
    return null;
  }
  const peerKey = contact_public_key_x(await get_contact(row.peerId));
  if (!peerKey) return null;
  return { message_id: row.id, ...(await box_for_both(envelope, peerKey, keys)) };
}

/** `editMessage`: true when the socket took the edit. */
export async function edit_message(env: MessagingEnv, row: LocalMessageRow, newText: string): Promise<boolean> {
  const text = newText.trim();
  if (text === '' || !is_editable(env, row) || is_vault_key(row.peerId)) return false;
  const replyTo = parse_envelope(row.plaintext)?.reply_to ?? null;
  let type: string;
  let payload: Record<string, unknown> | null;
  const topic = parse_topic_key(row.peerId);
  if (topic) {
    type = 'workspace.msg.edit';
    payload = { workspace_id: topic.workspaceId, topic_id: topic.topicId, message_id: row.id, body: text };
  } else if (row.dmTransport === 'plain') {
    type = 'msg.edit';
    payload = { message_id: row.id, body: make_text_envelope(text, replyTo) };
  } else {
    // Rows of older clients carry no transport: they are legacy encrypted messages.
    type = 'msg.edit';
    payload = await legacy_edit_payload(env, row, make_text_envelope(text, replyTo));
  }
  if (!payload) return false;
  if (env.sendFrame(type, payload, env.newId())) return true;
  show_failure(env, SEND_NOTICE.editNotTaken);
  return false;
}
