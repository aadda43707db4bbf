// One pass of the outbox flusher: entries oldest first, each read again before it is sent (a
// message deleted meanwhile is skipped); the first refusal backs that entry off and ends the pass,
// so later entries never overtake an earlier one.
import type { MessagingEnv } from '../messagingEnv';
import { outbox_delete, outbox_get, outbox_list, outbox_put } from '../messageStore';
import { merge_and_show, patch_and_show } from '../rowUpdates';
import type { OutboxEntry } from '../types';
import { direct_frame_payload } from './directSend';
import { FAIL_AFTER_ATTEMPTS, is_entry_due, outbox_backoff_ms } from './outboxRules';

type Outcome = 'taken' | 'delivered' | 'refused' | 'skipped';

async function send_entry(env: MessagingEnv, entry: OutboxEntry): Promise<Outcome> {
  switch (entry.kind) {
    case 'dm':
      if (entry.dmPlaintext) {
        const { to, body, reply_to } = entry.dmPlaintext;
        return env.sendFrame('msg.send', direct_frame_payload(to, body, reply_to ?? null), entry.id) ? 'taken' : 'refused';
      }
      if (entry.dmPayload) return env.sendFrame('msg.send', { ...entry.dmPayload }, entry.id) ? 'taken' : 'refused';
      return 'skipped';
    case 'workspace-topic':
      if (!entry.wsPayload) return 'skipped';
      return env.sendFrame('workspace.msg.send', { ...entry.wsPayload }, entry.id) ? 'taken' : 'refused';
    case 'vault':
      if (!entry.vaultPayload) return 'skipped';
      try {
        await env.calls.post_vault_note(entry.vaultPayload.vault_id, entry.id, entry.vaultPayload.body);
      } catch {
        return 'refused';
      }
      await patch_and_show(env, entry.id, { pending: false, queued: false, failed: false });
      await outbox_delete(entry.id);
      return 'delivered';
    default:
      return 'skipped';
  }
}

async function record_refusal(env: MessagingEnv, entry: OutboxEntry): Promise<void> {
  const attempts = entry.attempts + 1;
  await outbox_put({ ...entry, attempts, nextAttemptAt: env.now() + outbox_backoff_ms(attempts) });
  if (attempts === FAIL_AFTER_ATTEMPTS) await merge_and_show(env, entry.id, { failed: true, queued: true, pending: true });
}

async function record_taken(env: MessagingEnv, entry: OutboxEntry): Promise<void> {
  // A direct message stays as it is and goes again at every pass until its acknowledgement.
  if (entry.kind !== 'workspace-topic') return;
  const { nextAttemptAt: _done, ...rest } = entry;
  await outbox_put({ ...rest, sentAtLeastOnce: true, attempts: 0 });
  await patch_and_show(env, entry.id, { queued: false, failed: false });
}

export async function flush_outbox(env: MessagingEnv): Promise<void> {
  const listed = await outbox_list();
  const startedAt = env.now();
  for (const { id } of listed) {
    const entry = await outbox_get(id);
    if (!entry || !is_entry_due(entry, startedAt)) continue;
    const outcome = await send_entry(env, entry);
    if (outcome === 'refused') {
      await record_refusal(env, entry);
      return;
    }
    if (outcome === 'taken') await record_taken(env, entry);
  }
}
