// A vault note goes by REST with its own id; the outbox keeps it only when the call failed.
import { vault_conversation_key } from '../conversation';
import { show_failure, type MessagingEnv } from '../messagingEnv';
import { put_message } from '../messageStore';
import { is_shown, patch_and_show } from '../rowUpdates';
import type { LocalMessageRow, OutboxEntry } from '../types';
import { SEND_NOTICE } from './notices';
import { try_outbox_put } from './outboxAdmission';
import type { SendResult } from './sendResult';

/** Sends an envelope as a note of the vault. */
export async function send_vault_note(env: MessagingEnv, vaultId: string, envelope: string): Promise<SendResult> {
  const userId = env.ownUserId();
  if (!userId) return 'not-stored';
  const key = vault_conversation_key(vaultId);
  const id = env.newId();
  const now = env.now();
  const row: LocalMessageRow = { id, peerId: key, from_id: userId, to_id: userId, created_at: now, plaintext: envelope, pending: true, seenLocal: true };
  const stored = await put_message(row);
  if (!stored) return 'not-stored';
  if (is_shown(env, key)) env.dispatch({ type: 'upsert-message', message: stored });
  env.announce(key);

  try {
    await env.calls.post_vault_note(vaultId, id, envelope);
    await patch_and_show(env, id, { pending: false });
    env.sound('messageSent');
    env.sendFrame('presence.update', { status: 'idle' }, env.newId());
    return 'sent';
  } catch {
    const entry: OutboxEntry = { id, kind: 'vault', peerId: key, created_at: now, attempts: 0, vaultPayload: { vault_id: vaultId, body: envelope } };
    if ((await try_outbox_put(entry)) === 'full') {
      await patch_and_show(env, id, { pending: false, failed: true });
      show_failure(env, SEND_NOTICE.outboxFull);
      return 'not-stored';
    }
    await patch_and_show(env, id, { pending: true, queued: true, failed: false });
    show_failure(env, SEND_NOTICE.vaultQueued);
    return 'queued';
  }
}
