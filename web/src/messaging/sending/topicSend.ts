// A topic message: the outbox entry is written before every send; the frame id is the local
// id, and the server gives the message its own id in its acknowledgement.
import { topic_conversation_key } from '../conversation';
import { rewrap_with_reply } from '../envelope';
import { show_failure, set_error, type MessagingEnv } from '../messagingEnv';
import { put_message } from '../messageStore';
import { is_shown, patch_and_show } from '../rowUpdates';
import type { LocalMessageRow, OutboxEntry } from '../types';
import { SEND_NOTICE } from './notices';
import { try_outbox_put } from './outboxAdmission';
import type { SendResult } from './sendResult';
import { cut_topic_text } from './topicText';


export type TopicSendStyle = {
  outboxFullText: string;
  queuedText: string;
  vibrate: boolean;
  /** Voice messages announce right after the row is stored. */
  announceEarly: boolean;
};

const MESSAGE_STYLE: TopicSendStyle = {
  outboxFullText: SEND_NOTICE.outboxFull,
  queuedText: SEND_NOTICE.topicQueued,
  vibrate: true,
  announceEarly: false,
};

export const VOICE_STYLE: TopicSendStyle = {
  outboxFullText: SEND_NOTICE.topicVoiceOutboxFull,
  queuedText: SEND_NOTICE.topicVoiceQueued,
  vibrate: false,
  announceEarly: true,
};

export function topic_frame_payload(workspaceId: string, topicId: string, body: string, replyTo: string | null) {
  return replyTo
    ? { workspace_id: workspaceId, topic_id: topicId, body, reply_to: replyTo }
    : { workspace_id: workspaceId, topic_id: topicId, body };
}

function notice(env: MessagingEnv, style: TopicSendStyle, text: string): void {
  if (style.vibrate) show_failure(env, text);
  else set_error(env, text);
}

/**
 * Sends one topic body: raw text for plain text, else an envelope's JSON without `reply_to`;
 * the reply target travels beside it, and the stored row holds both joined.
 */
export async function send_topic_body(
  env: MessagingEnv,
  workspaceId: string,
  topicId: string,
  body: string,
  replyTo: string | null,
  style: TopicSendStyle = MESSAGE_STYLE,
): Promise<SendResult> {
  const userId = env.ownUserId();
  if (!userId) return 'not-stored';
  const key = topic_conversation_key(workspaceId, topicId);
  const id = env.newId();
  const now = env.now();
  const row: LocalMessageRow = {
    id,
    peerId: key,
    from_id: userId,
    to_id: topicId,
    created_at: now,
    plaintext: rewrap_with_reply(body, replyTo),
    pending: true,
    seenLocal: true,
    clientId: id,
  };
  const stored = await put_message(row);
  if (!stored) return 'not-stored';
  if (is_shown(env, key)) env.dispatch({ type: 'upsert-message', message: stored });
  if (style.announceEarly) env.announce(key);

  const wsPayload = topic_frame_payload(workspaceId, topicId, body, replyTo);
  const entry: OutboxEntry = { id, kind: 'workspace-topic', peerId: key, created_at: now, attempts: 0, wsPayload };
  if ((await try_outbox_put(entry)) === 'full') {
    notice(env, style, style.outboxFullText);
    return 'not-stored';
  }
  if (!env.sendFrame('workspace.msg.send', wsPayload, id)) {
    await patch_and_show(env, id, { queued: true });
    notice(env, style, style.queuedText);
    return 'queued';
  }
  await try_outbox_put({ ...entry, sentAtLeastOnce: true, attempts: 0 });
  await patch_and_show(env, id, { queued: false }, !style.announceEarly);
  return 'sent';
}

/**
 * Sends a topic text in pieces, the reply target on the first only. A piece the outbox keeps
 * counts as stored and the next one follows it into the queue; only a piece nothing could keep
 * stops the cutting. The result is how many pieces were stored, and how many there were.
 */
export async function send_topic_text(
  env: MessagingEnv,
  workspaceId: string,
  topicId: string,
  text: string,
  replyTo: string | null = null,
): Promise<{ stored: number; total: number; allTaken: boolean }> {
  const pieces = cut_topic_text(text.trim());
  let stored = 0;
  let allTaken = pieces.length > 0;
  for (const [index, piece] of pieces.entries()) {
    const result = await send_topic_body(env, workspaceId, topicId, piece, index === 0 ? replyTo : null);
    if (result === 'not-stored') {
      allTaken = false;
      break;
    }
    if (result === 'queued') allTaken = false;
    stored += 1;
  }
  return { stored, total: pieces.length, allTaken };
}

/** `sendWorkspaceTextMessage`: whether every piece was taken by the socket. */
export async function send_workspace_text_message(
  env: MessagingEnv,
  workspaceId: string,
  topicId: string,
  text: string,
  replyTo: string | null = null,
): Promise<boolean> {
  return (await send_topic_text(env, workspaceId, topicId, text, replyTo)).allTaken;
}
