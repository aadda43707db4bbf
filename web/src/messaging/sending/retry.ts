// "Повторить": an outbox entry starts its count again and goes at once; a failed vault note that
// left the outbox is posted again directly.
import { parse_vault_key } from '../conversation';
import { error_text, set_error, type MessagingEnv } from '../messagingEnv';
import { get_message, outbox_get, outbox_list, outbox_put } from '../messageStore';
import { merge_and_show, patch_and_show } from '../rowUpdates';
import type { OutboxEntry } from '../types';
import { due_now } from './outboxAdmission';

async function reset_entry(env: MessagingEnv, entry: OutboxEntry): Promise<void> {
  // A retry sends again, also a topic message the socket once took but the service never showed.
  const { sentAtLeastOnce: _sent, ...rest } = due_now(entry);
  await outbox_put({ ...rest, attempts: 0 });
  await patch_and_show(env, entry.id, { failed: false, queued: true, pending: true });
}

async function repost_vault_note(env: MessagingEnv, messageId: string): Promise<void> {
  const row = await get_message(messageId);
  const vaultId = row ? parse_vault_key(row.peerId) : null;
  if (!row || !vaultId || row.failed !== true) return;
  await patch_and_show(env, messageId, { failed: false, pending: true });
  try {
    await env.calls.post_vault_note(vaultId, messageId, row.plaintext, true);
    await patch_and_show(env, messageId, { pending: false });
  } catch (error) {
    await merge_and_show(env, messageId, { pending: false, failed: true });
    set_error(env, error_text(error));
  }
}

export async function retry_failed_outbox_send(env: MessagingEnv, messageId: string, runPass: () => Promise<void>): Promise<void> {
  const entry = await outbox_get(messageId);
  if (!entry) {
    await repost_vault_note(env, messageId);
    return;
  }
  await reset_entry(env, entry);
  await runPass();
}

export async function retry_all_failed_outbox_sends(env: MessagingEnv, runPass: () => Promise<void>): Promise<void> {
  for (const entry of await outbox_list()) {
    if (entry.attempts >= 1) await reset_entry(env, entry);
  }
  await runPass();
}
