// Stickers and icon emoji go to the conversation on screen with the composer's reply target.
import { is_icon_emoji_key, is_valid_sticker } from '../catalogue';
import { make_emoji_envelope, make_sticker_envelope } from '../envelope';
import type { MessagingEnv } from '../messagingEnv';
import { clear_reply, composer_reply_target } from './composerDraft';
import { may_compose_to } from './composerSend';
import { destination_of } from './destinations';
import { send_direct } from './directSend';
import { is_stored, type SendResult } from './sendResult';
import { send_topic_body } from './topicSend';
import { send_vault_note } from './vaultSend';

type Build = (...reply: [string | null] | []) => string;

async function send_simple(env: MessagingEnv, build: Build): Promise<void> {
  const state = env.getState();
  const dest = destination_of(state.selectedConversation);
  if (!dest || !may_compose_to(env, dest)) return;
  const reply = composer_reply_target(state);
  let result: SendResult;
  if (dest.kind === 'topic') result = await send_topic_body(env, dest.workspaceId, dest.topicId, build(), reply);
  else if (dest.kind === 'vault') result = await send_vault_note(env, dest.vaultId, build(reply));
  else result = await send_direct(env, dest.peerId, build(reply), reply);
  if (is_stored(result)) env.tap();
  clear_reply(env);
}

export async function send_sticker(env: MessagingEnv, packId: string, stickerId: string): Promise<void> {
  if (!is_valid_sticker(packId, stickerId)) return;
  await send_simple(env, (...reply) => make_sticker_envelope(packId, stickerId, ...reply));
}

export async function send_emoji(env: MessagingEnv, iconKey: string): Promise<void> {
  if (!is_icon_emoji_key(iconKey)) return;
  await send_simple(env, (...reply) => make_emoji_envelope(iconKey, ...reply));
}
