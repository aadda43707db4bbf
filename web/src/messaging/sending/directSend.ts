// A direct message: stored as a pending row, written to the outbox, then handed to the socket
// with the message id as the frame id. The outbox entry is written before the frame leaves and
// stays until the server's acknowledgement: a frame handed to another tab, or written just before
// the socket dropped, would otherwise be lost without a trace.
import { expected_reply_tier, reply_slot_after } from '../aiReplyPlacement';
import { is_ai_bot } from '../conversation';
import { parse_envelope } from '../envelope';
import { show_failure, type MessagingEnv } from '../messagingEnv';
import { get_contact, outbox_delete, outbox_list_for, patch_message, put_message, row_surface } from '../messageStore';
import { compare_rows } from '../ordering';
import { is_shown, patch_and_show } from '../rowUpdates';
import type { LocalMessageRow, OutboxEntry } from '../types';
import { SEND_NOTICE } from './notices';
import { due_now, try_outbox_put } from './outboxAdmission';
import type { SendResult } from './sendResult';
import { DIRECT_ACK_GRACE_MS } from './outboxRules';

/** Whether the user may write to this peer: a stored contact, or one of the service's bots. */
export async function can_write_to(peerId: string): Promise<boolean> {
  if (is_ai_bot(peerId)) return true;
  return (await get_contact(peerId)) !== undefined;
}

export function direct_frame_payload(to: string, body: string, replyTo: string | null): Record<string, unknown> {
  return replyTo ? { to, body, reply_to: replyTo } : { to, body };
}

function reserve_ai_reply(env: MessagingEnv, row: LocalMessageRow, userId: string): void {
  const type = parse_envelope(row.plaintext)?.content_type;
  if (!is_ai_bot(row.to_id) || (type !== 'text' && type !== 'image')) return;
  const shown = [...env.getState().messages.filter((m) => m.id !== row.id), row].sort(compare_rows);
  const slot = reply_slot_after(shown, userId, row.id) ?? row.created_at + 1;
  const surface = row_surface(row);
  env.dispatch({
    type: 'ai-reply-stream-local-waiting',
    sourceMessageId: row.id,
    slotCreatedAt: slot,
    replyMessageId: env.newId(),
    modelTier: expected_reply_tier(row.plaintext),
    ...(surface ? { surface } : {}),
  });
}

/**
 * Whether an earlier message to the peer is still waiting for the socket. The service dates a
 * message when it arrives, so a new message sent past a queued one would land before it in the
 * conversation: it queues behind it instead, and the flusher sends them oldest first.
 */
async function has_queued_before(peerId: string, id: string): Promise<boolean> {
  const entries = await outbox_list_for(peerId);
  return entries.some((entry) => entry.id !== id && entry.kind === 'dm' && (entry.nextAttemptAt === undefined || entry.attempts > 0));
}

/** Sends an envelope to a peer. */
export async function send_direct(env: MessagingEnv, peerId: string, envelope: string, replyTo: string | null = null): Promise<SendResult> {
  const userId = env.ownUserId();
  if (!userId || !(await can_write_to(peerId))) return 'not-stored';
  const id = env.newId();
  const now = env.now();
  const row: LocalMessageRow = {
    id,
    peerId,
    from_id: userId,
    to_id: peerId,
    created_at: now,
    plaintext: envelope,
    pending: true,
    seenLocal: true,
    dmTransport: 'plain',
  };
  const stored = await put_message(row);
  if (!stored) return 'not-stored';
  if (is_shown(env, peerId)) {
    env.dispatch({ type: 'upsert-message', message: stored });
    reserve_ai_reply(env, stored, userId);
  }
  env.announce(peerId);

  const dmPlaintext = replyTo ? { to: peerId, body: envelope, reply_to: replyTo } : { to: peerId, body: envelope };
  const entry: OutboxEntry = { id, kind: 'dm', peerId, created_at: now, attempts: 0, nextAttemptAt: now + DIRECT_ACK_GRACE_MS, dmPlaintext };
  const tracked = (await try_outbox_put(entry)) === 'stored';

  let result: SendResult;
  if (tracked && (await has_queued_before(peerId, id))) {
    await try_outbox_put(due_now(entry));
    await patch_and_show(env, id, { queued: true });
    result = 'queued';
  } else if (env.sendFrame('msg.send', direct_frame_payload(peerId, envelope, replyTo), id)) {
    await patch_and_show(env, id, { queued: false }, false);
    result = 'sent';
  } else if (tracked) {
    // Nothing took it: the flusher sends it at its next pass after the socket returns.
    await try_outbox_put(due_now(entry));
    await patch_and_show(env, id, { queued: true });
    show_failure(env, SEND_NOTICE.directQueued);
    result = 'queued';
  } else {
    show_failure(env, SEND_NOTICE.outboxFull);
    result = 'not-stored';
  }
  env.sendFrame('presence.update', { status: 'idle' }, env.newId());
  return result;
}

/** `sendPlaintextMessage`: true when the socket (or the owning tab) took the frame. */
export async function send_plaintext_message(env: MessagingEnv, peerId: string, envelope: string, replyTo: string | null = null): Promise<boolean> {
  return (await send_direct(env, peerId, envelope, replyTo)) === 'sent';
}

/** Marks a direct message the server refused: out of the outbox, failed on screen. */
export async function fail_outgoing_message(env: MessagingEnv, messageId: string): Promise<void> {
  await outbox_delete(messageId).catch(() => undefined);
  const row = await patch_message(messageId, { pending: false, queued: false, failed: true });
  if (!row) return;
  env.announce(row.peerId);
  if (is_shown(env, row.peerId)) env.dispatch({ type: 'patch-message', messageId, patch: row });
}
