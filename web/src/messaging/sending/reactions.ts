// Reactions: in topics a frame the service counts; in direct chats and vaults an ordinary
// message with a reaction envelope, which the display folds into its target.
import { parse_topic_key, parse_vault_key, ref_matches_key } from '../conversation';
import { make_reaction_envelope } from '../envelope';
import type { MessagingEnv } from '../messagingEnv';
import { is_row_deleted } from '../messageStore';
import type { LocalMessageRow } from '../types';
import { send_direct } from './directSend';
import { send_vault_note } from './vaultSend';

/** `toggleReaction`. */
export async function toggle_reaction(env: MessagingEnv, row: LocalMessageRow, emoji: string, remove: boolean): Promise<void> {
  if (is_row_deleted(row) || !ref_matches_key(env.selected(), row.peerId) || emoji === '') return;
  const action = remove ? 'remove' : 'add';
  const topic = parse_topic_key(row.peerId);
  if (topic) {
    const payload = { workspace_id: topic.workspaceId, topic_id: topic.topicId, message_id: row.id, emoji, action };
    env.sendFrame('workspace.reaction.toggle', payload, env.newId());
    return;
  }
  const envelope = make_reaction_envelope(row.id, emoji, action);
  const vaultId = parse_vault_key(row.peerId);
  if (vaultId) await send_vault_note(env, vaultId, envelope);
  else await send_direct(env, row.peerId, envelope);
}
