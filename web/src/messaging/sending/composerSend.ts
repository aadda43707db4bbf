// The composer's send button: the text and the attachment draft to the conversation on screen.
// The input is cleared only once everything in it was stored (sent or queued), so a full outbox
// never eats what the user wrote.
import type { ChatAttachmentDraft } from '../chatTypes';
import { is_ai_bot } from '../conversation';
import { make_file_envelope, make_image_envelope, make_text_envelope, type ImageRef } from '../envelope';
import type { MessagingEnv } from '../messagingEnv';
import { claimed_by_command } from './composerCommands';
import { clear_draft, clear_reply, composer_reply_target, set_input } from './composerDraft';
import { destination_of, file_ref, image_ref, type Destination } from './destinations';
import { send_direct } from './directSend';
import { SEND_NOTICE } from './notices';
import { is_stored, type SendResult } from './sendResult';
import { send_topic_body, send_topic_text } from './topicSend';
import { cut_topic_text } from './topicText';
import { fits_size, upload_step } from './uploadStep';
import { send_vault_note } from './vaultSend';

const UPLOAD_LABEL = { image: 'Загружаем изображение...', file: 'Загружаем файл...' } as const;

/** Vault notes from the composer need the device's keys (without them the vault shows nothing). */
export function may_compose_to(env: MessagingEnv, dest: Destination): boolean {
  return dest.kind !== 'vault' || env.keys() !== null;
}

/** The draft's envelope (built with `reply` when given) after its uploads; null when one failed. */
async function upload_draft(
  env: MessagingEnv,
  dest: Destination,
  draft: ChatAttachmentDraft,
  caption: string,
  ...reply: [string | null] | []
): Promise<string | null> {
  const label = dest.kind === 'topic' ? undefined : draft.kind === 'images' ? UPLOAD_LABEL.image : UPLOAD_LABEL.file;
  if (draft.kind === 'images') {
    if (!draft.items.every((item) => fits_size(env, item.bytes, SEND_NOTICE.imageTooLarge))) return null;
    const refs: ImageRef[] = [];
    for (const item of draft.items) {
      const blobId = await upload_step(env, dest, item.bytes, item.mime, { start: label });
      if (blobId === null) return null;
      refs.push(image_ref(dest, blobId, item.mime, item.width, item.height));
    }
    return make_image_envelope(caption, refs, ...reply);
  }
  if (!fits_size(env, draft.bytes, SEND_NOTICE.fileTooLarge)) return null;
  const blobId = await upload_step(env, dest, draft.bytes, draft.mime, { start: label });
  if (blobId === null) return null;
  return make_file_envelope(caption, file_ref(dest, blobId, draft.mime, draft.filename, draft.bytes.length), ...reply);
}

async function send_with_draft(env: MessagingEnv, dest: Destination, draft: ChatAttachmentDraft, text: string, reply: string | null): Promise<void> {
  // Topics and direct chats carry the reply beside the body; vault notes inside it.
  const envelope = dest.kind === 'vault' ? await upload_draft(env, dest, draft, text, reply) : await upload_draft(env, dest, draft, text);
  if (envelope === null) return;
  clear_draft(env);
  set_input(env, '');
  let result: SendResult;
  if (dest.kind === 'topic') result = await send_topic_body(env, dest.workspaceId, dest.topicId, envelope, reply);
  else if (dest.kind === 'vault') result = await send_vault_note(env, dest.vaultId, envelope);
  else result = await send_direct(env, dest.peerId, envelope, reply);
  if (is_stored(result)) {
    env.tap();
    clear_reply(env);
  } else if (dest.kind !== 'topic') {
    clear_reply(env);
  }
}

function direct_text_envelope(env: MessagingEnv, peerId: string, text: string, reply: string | null): string {
  const premium = is_ai_bot(peerId) && env.getState().aiDmPremiumMode;
  return premium ? make_text_envelope(text, reply, { quality_mode: 'premium' }) : make_text_envelope(text, reply);
}

async function send_text(env: MessagingEnv, dest: Destination, text: string, reply: string | null): Promise<void> {
  if (dest.kind === 'topic') {
    const { stored, total } = await send_topic_text(env, dest.workspaceId, dest.topicId, text, reply);
    if (stored === 0) return;
    if (stored === total) {
      env.tap();
      set_input(env, '');
      clear_reply(env);
      return;
    }
    // The pieces that went keep going; the input keeps only what nothing stored.
    set_input(env, cut_topic_text(text).slice(stored).join(''));
    clear_reply(env);
    return;
  }
  const result =
    dest.kind === 'vault'
      ? await send_vault_note(env, dest.vaultId, make_text_envelope(text, reply))
      : await send_direct(env, dest.peerId, direct_text_envelope(env, dest.peerId, text, reply), reply);
  clear_reply(env);
  if (!is_stored(result)) return;
  env.tap();
  set_input(env, '');
}

/** `sendChat`: sends the composer's text and attachment draft to the selected conversation, unless a command claims the text. */
export async function send_chat(env: MessagingEnv): Promise<void> {
  const state = env.getState();
  const ref = state.selectedConversation;
  const dest = destination_of(ref);
  if (!ref || !dest || !may_compose_to(env, dest)) return;
  const draft = state.chatAttachmentDraft;
  const text = state.chatInput.trim();
  if (!draft && text === '') return;
  if (await claimed_by_command(env, { text, conversation: ref, hasAttachment: draft !== null, hasUser: env.ownUserId() !== null })) return;
  const reply = composer_reply_target(state);
  if (draft) await send_with_draft(env, dest, draft, text, reply);
  else await send_text(env, dest, text, reply);
}
