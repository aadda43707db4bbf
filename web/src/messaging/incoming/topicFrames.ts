// Topic messages relayed by the service, its acknowledgements of the user's own topic sends,
// edits (deletions arrive as edits to the tombstone) and reactions.
import { is_ai_bot, topic_conversation_key } from '../conversation';
import { topic_message_to_local } from '../history/decodeServer';
import { delete_message, get_message, outbox_delete, outbox_list_for, put_message } from '../messageStore';
import { is_shown, patch_and_show } from '../rowUpdates';
import type { OutboxEntry } from '../types';
import type { ServerPayload } from '../../realtime';
import type { IncomingContext } from './incomingContext';

type TopicMessage = { workspace_id: string; topic_id: string; id: string; author_id: string; body: string; reply_to?: unknown; created_at?: unknown };

const reply_of = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

function created_at(ctx: IncomingContext, value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : ctx.now();
}

function local_row(ctx: IncomingContext, m: TopicMessage) {
  return topic_message_to_local({ id: m.id, author_id: m.author_id, body: m.body, reply_to: reply_of(m.reply_to), created_at: created_at(ctx, m.created_at) }, m.workspace_id, m.topic_id);
}

/** The queued send an acknowledgement or relay stands for: same body, same reply target. */
function same_send(entry: OutboxEntry, body: string, replyTo: string | null): boolean {
  return entry.wsPayload !== undefined && entry.wsPayload.body === body && (entry.wsPayload.reply_to ?? null) === replyTo;
}

export async function handle_topic_relay(ctx: IncomingContext, payload: TopicMessage, ephemeral: boolean): Promise<void> {
  const key = topic_conversation_key(payload.workspace_id, payload.topic_id);
  ctx.hooks.refreshTopicList(payload.workspace_id);
  const own = payload.author_id === ctx.ownUserId();
  if (own) {
    // Our own send comes back through its acknowledgement; anything else of ours (another
    // device) is stored like any message.
    const entries = await outbox_list_for(key);
    if (entries.some((entry) => same_send(entry, payload.body, reply_of(payload.reply_to)))) return;
  }
  const stored = await put_message(local_row(ctx, payload));
  if (!stored) return;
  ctx.announce(key);
  const shown = is_shown(ctx, key);
  if (shown) {
    ctx.hooks.scheduleMarkTopicRead(payload.workspace_id, payload.topic_id);
    ctx.dispatch({ type: 'upsert-message', message: stored });
  }
  if (ephemeral || own) return;
  ctx.hooks.alerts.topic({
    workspaceId: payload.workspace_id,
    topicId: payload.topic_id,
    authorId: payload.author_id,
    body: payload.body,
    isShown: shown,
    isViewing: ctx.isViewing(key),
  });
}

export async function handle_topic_edit_relay(ctx: IncomingContext, payload: ServerPayload<'workspace.msg.edit.relay'>): Promise<void> {
  const key = topic_conversation_key(payload.workspace_id, payload.topic_id);
  ctx.hooks.refreshTopicList(payload.workspace_id);
  const row = local_row(ctx, { ...payload, id: payload.message_id });
  const stored = await get_message(payload.message_id);
  if (stored && (stored.peerId !== key || stored.from_id !== payload.author_id)) return;
  if (stored) {
    await patch_and_show(ctx, payload.message_id, { plaintext: row.plaintext, edited: true, pending: false });
  } else {
    const written = await put_message({ ...row, edited: true });
    if (!written) return;
    ctx.announce(key);
  }
  if (is_shown(ctx, key) && is_ai_bot(payload.author_id)) {
    ctx.dispatch({ type: 'workspace-ai-reply-finalize-from-edit', messageId: payload.message_id });
  }
}

export async function handle_topic_ack(ctx: IncomingContext, payload: ServerPayload<'workspace.msg.ack'>): Promise<void> {
  const key = topic_conversation_key(payload.workspace_id, payload.topic_id);
  const clientId = typeof payload.client_id === 'string' ? payload.client_id : null;
  const entries = await outbox_list_for(key);
  const entry =
    entries.find((e) => e.id === clientId) ?? entries.find((e) => e.kind === 'workspace-topic' && same_send(e, payload.body, reply_of(payload.reply_to)));
  if (entry) {
    await outbox_delete(entry.id);
    await delete_message(entry.id);
    if (entry.deleteOnAck) {
      // Deleted while on its way: delete it on the service too, and never show it.
      ctx.sendFrame('workspace.msg.delete', { workspace_id: payload.workspace_id, topic_id: payload.topic_id, message_id: payload.message_id }, ctx.newId());
      ctx.announce(key);
      return;
    }
  }
  const row = local_row(ctx, { ...payload, id: payload.message_id });
  const stored = await put_message(entry ? { ...row, clientId: entry.id } : row);
  ctx.hooks.refreshTopicList(payload.workspace_id);
  ctx.announce(key);
  if (!stored) return;
  if (payload.author_id === ctx.ownUserId()) ctx.sound('messageSent');
  if (!is_shown(ctx, key)) return;
  if (entry) ctx.dispatch({ type: 'replace-message-id', oldId: entry.id, message: stored });
  else ctx.dispatch({ type: 'upsert-message', message: stored });
}

export function handle_topic_reaction(ctx: IncomingContext, payload: ServerPayload<'workspace.reaction.relay'>): void {
  const key = topic_conversation_key(payload.workspace_id, payload.topic_id);
  ctx.hooks.refreshTopicList(payload.workspace_id);
  if (!is_shown(ctx, key)) return;
  ctx.dispatch({
    type: 'apply-workspace-reaction',
    messageId: payload.message_id,
    userId: payload.user_id,
    emoji: payload.emoji,
    action: payload.action,
    currentUserId: ctx.ownUserId() ?? '',
  });
}
