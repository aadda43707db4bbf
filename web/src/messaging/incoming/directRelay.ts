// msg.relay: a new direct message. Only contacts and the service's bots may write; a bot's
// reply takes the place in time its stream reserved, right after the message it answers.
import { ai_reply_slot_time } from '../aiReplyPlacement';
import { is_ai_bot } from '../conversation';
import { get_contact, list_messages_for, put_message } from '../messageStore';
import { is_shown } from '../rowUpdates';
import type { LocalMessageRow } from '../types';
import type { ServerPayload } from '../../realtime';
import type { IncomingContext } from './incomingContext';
import { contact_key, is_reaction_body, LEGACY_NO_KEYS_ERROR, LEGACY_OPEN_ERROR, LEGACY_UNAVAILABLE_TEXT, open_from } from './legacyOpen';

type Text = { plaintext: string; dmTransport: 'plain' | 'e2e' };

async function relay_text(ctx: IncomingContext, payload: ServerPayload<'msg.relay'>, isContact: boolean): Promise<Text | null> {
  const body = typeof payload.body === 'string' ? payload.body : '';
  const hasNonce = typeof payload.nonce === 'string' && payload.nonce !== '';
  if (body !== '' && (is_reaction_body(body) || !hasNonce)) return { plaintext: body, dmTransport: 'plain' };
  const keys = ctx.keys();
  if (!keys) {
    ctx.dispatch({ type: 'set-decrypt-error', error: LEGACY_NO_KEYS_ERROR });
    return { plaintext: LEGACY_UNAVAILABLE_TEXT, dmTransport: 'e2e' };
  }
  if (!isContact) return null;
  const opened = await open_from(payload.ciphertext, payload.nonce, contact_key(await get_contact(payload.from_id)), keys);
  if (opened === null) {
    ctx.dispatch({ type: 'set-decrypt-error', error: LEGACY_OPEN_ERROR });
    return null;
  }
  return { plaintext: opened, dmTransport: 'e2e' };
}

async function relay_time(ctx: IncomingContext, payload: ServerPayload<'msg.relay'>, userId: string, isBot: boolean): Promise<number> {
  const created = payload.created_at;
  const time = typeof created === 'number' && Number.isFinite(created) && created > 0 ? created : ctx.now();
  if (!isBot) return time;
  const reserved = ctx.aiReplySlot(payload.id);
  if (reserved !== null) return reserved;
  return ai_reply_slot_time(await list_messages_for(payload.from_id), userId, is_ai_bot, time);
}

export async function handle_msg_relay(ctx: IncomingContext, payload: ServerPayload<'msg.relay'>): Promise<void> {
  const userId = ctx.ownUserId();
  if (!userId || payload.from_id === userId) return;
  const isBot = is_ai_bot(payload.from_id);
  const isContact = (await get_contact(payload.from_id)) !== undefined;
  if (!isContact && !isBot) return;
  const text = await relay_text(ctx, payload, isContact);
  if (!text) return;
  const viewing = ctx.isViewing(payload.from_id);
  const shown = is_shown(ctx, payload.from_id);
  ctx.hooks.alerts.direct({ fromId: payload.from_id, isContact, isBot, isViewing: viewing, isShown: shown });

  const row: LocalMessageRow = {
    id: payload.id,
    peerId: payload.from_id,
    from_id: payload.from_id,
    to_id: userId,
    created_at: await relay_time(ctx, payload, userId, isBot),
    plaintext: text.plaintext,
    pending: false,
    seenLocal: viewing,
    dmTransport: text.dmTransport,
  };
  const stored = await put_message(row);
  if (!stored) return;
  ctx.announce(stored.peerId);
  if (ctx.isLeader()) ctx.sendFrame('msg.delivery_ack', { message_id: stored.id }, ctx.newId());
  if (shown || (isBot && ctx.selected() === null)) {
    if (viewing && ctx.isLeader()) ctx.sendFrame('msg.read', { message_id: stored.id }, ctx.newId());
    ctx.dispatch({ type: 'upsert-message', message: stored });
    if (isBot) ctx.dispatch({ type: 'ai-reply-finalize-from-relay', messageId: stored.id });
  }
}
