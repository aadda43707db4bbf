// Forwarding a copy of a message into another conversation. Attachments are fetched from where
// the source keeps them and uploaded again where the target keeps its own, since a topic's blob
// is not readable from a direct chat and the other way round.
import type { TransferRef } from '../attachments';
import { ref_vault_id, type ConversationRef } from '../conversation';
import {
  is_file_ref,
  is_image_ref,
  is_inline_file_ref,
  is_inline_image_ref,
  is_inline_voice_ref,
  is_voice_ref,
  make_emoji_envelope,
  make_file_envelope,
  make_image_envelope,
  make_sticker_envelope,
  make_text_envelope,
  make_voice_envelope,
  parse_envelope,
  type EmojiMeta,
  type ImageRef,
  type InlineKeyRef,
  type StickerMeta,
} from '../envelope';
import { envelope_preview_text } from '../messagePreview';
import { error_text, show_failure, type MessagingEnv } from '../messagingEnv';
import { is_row_deleted } from '../messageStore';
import type { LocalMessageRow } from '../types';
import { destination_of, file_ref, image_ref, voice_ref, type Destination } from './destinations';
import { send_direct } from './directSend';
import { SEND_NOTICE } from './notices';
import { is_stored, type SendResult } from './sendResult';
import { send_topic_body, send_topic_text } from './topicSend';
import { fits_size, upload_step } from './uploadStep';
import { send_vault_note } from './vaultSend';

const SAVING = {
  image: 'Сохраняем изображение на сервере...',
  file: 'Сохраняем файл на сервере...',
  voice: 'Сохраняем голосовое на сервере...',
} as const;

/** Sends a body built without a reply target: raw for topics, as a note with `reply_to` null for vaults. */
async function send_copy(env: MessagingEnv, dest: Destination, envelope: string, vaultEnvelope: string): Promise<SendResult> {
  if (dest.kind === 'topic') return send_topic_body(env, dest.workspaceId, dest.topicId, envelope, null);
  if (dest.kind === 'vault') return send_vault_note(env, dest.vaultId, vaultEnvelope);
  return send_direct(env, dest.peerId, envelope);
}

class ForwardFailure extends Error {}

async function fetch_for(env: MessagingEnv, ref: TransferRef, source: ConversationRef, tooLarge: string): Promise<Uint8Array> {
  const bytes = await env.blobs.download(ref, { vaultId: ref_vault_id(source) });
  if (!fits_size(env, bytes, tooLarge)) throw new ForwardFailure();
  return bytes;
}

async function reupload(env: MessagingEnv, dest: Destination, bytes: Uint8Array, mime: string, processing: string): Promise<string> {
  const blobId = await upload_step(env, dest, bytes, mime, { processing });
  if (blobId === null) throw new ForwardFailure();
  return blobId;
}

const mime_of = (ref: TransferRef): string => (typeof ref.mime === 'string' && ref.mime ? ref.mime : 'application/octet-stream');
const number_of = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

async function forward_images(env: MessagingEnv, dest: Destination, source: ConversationRef, caption: string, attachments: unknown[]): Promise<SendResult> {
  const valid = attachments.filter((a): a is ImageRef | InlineKeyRef => is_image_ref(a) || is_inline_image_ref(a));
  if (valid.length === 0) return 'not-stored';
  const refs: ImageRef[] = [];
  for (const ref of valid) {
    const bytes = await fetch_for(env, ref, source, SEND_NOTICE.imageTooLarge);
    const blobId = await reupload(env, dest, bytes, mime_of(ref), SAVING.image);
    refs.push(image_ref(dest, blobId, mime_of(ref), number_of(ref.width), number_of(ref.height)));
  }
  return send_copy(env, dest, make_image_envelope(caption, refs), make_image_envelope(caption, refs, null));
}

async function forward_file(env: MessagingEnv, dest: Destination, source: ConversationRef, caption: string, first: unknown): Promise<SendResult> {
  if (!is_file_ref(first) && !is_inline_file_ref(first)) return 'not-stored';
  const bytes = await fetch_for(env, first, source, SEND_NOTICE.fileTooLarge);
  const blobId = await reupload(env, dest, bytes, mime_of(first), SAVING.file);
  const filename = typeof first.filename === 'string' && first.filename ? first.filename : 'file';
  const ref = file_ref(dest, blobId, mime_of(first), filename, bytes.length);
  return send_copy(env, dest, make_file_envelope(caption, ref), make_file_envelope(caption, ref, null));
}

async function forward_voice(env: MessagingEnv, dest: Destination, source: ConversationRef, first: unknown): Promise<SendResult> {
  if (!is_voice_ref(first) && !is_inline_voice_ref(first)) return 'not-stored';
  const bytes = await fetch_for(env, first, source, SEND_NOTICE.voiceTooLarge);
  const blobId = await reupload(env, dest, bytes, mime_of(first), SAVING.voice);
  const waveform = Array.isArray(first.waveform) ? first.waveform.filter((n): n is number => typeof n === 'number') : [];
  const ref = voice_ref(dest, blobId, mime_of(first), number_of(first.duration_ms), waveform);
  return send_copy(env, dest, make_voice_envelope(ref), make_voice_envelope(ref, null));
}

async function forward_text(env: MessagingEnv, dest: Destination, text: string): Promise<boolean> {
  if (text.trim() === '') return false;
  if (dest.kind === 'topic') {
    const { stored, total } = await send_topic_text(env, dest.workspaceId, dest.topicId, text);
    return total > 0 && stored === total;
  }
  const envelope = make_text_envelope(text);
  return is_stored(await send_copy(env, dest, envelope, envelope));
}

/** `forwardMessageToConversation`: whether the copy was stored in the target. */
export async function forward_message(env: MessagingEnv, row: LocalMessageRow, source: ConversationRef, target: ConversationRef): Promise<boolean> {
  const dest = destination_of(target);
  if (!dest || is_row_deleted(row)) return false;
  const envelope = parse_envelope(row.plaintext);
  try {
    if (!envelope) return forward_text(env, dest, envelope_preview_text(row.plaintext));
    switch (envelope.content_type) {
      case 'text':
        return forward_text(env, dest, envelope.body);
      case 'image':
        return is_stored(await forward_images(env, dest, source, envelope.body, envelope.attachments));
      case 'file':
        return is_stored(await forward_file(env, dest, source, envelope.body, envelope.attachments[0]));
      case 'voice':
        return is_stored(await forward_voice(env, dest, source, envelope.attachments[0]));
      case 'sticker': {
        const meta = envelope.meta as StickerMeta;
        return is_stored(await send_copy(env, dest, make_sticker_envelope(meta.pack_id, meta.sticker_id), make_sticker_envelope(meta.pack_id, meta.sticker_id, null)));
      }
      case 'emoji': {
        const meta = envelope.meta as EmojiMeta;
        return is_stored(await send_copy(env, dest, make_emoji_envelope(meta.emoji_key), make_emoji_envelope(meta.emoji_key, null)));
      }
      default:
        // Reactions, tombstones, payments, orders and the service's own cards are never copied.
        return false;
    }
  } catch (error) {
    if (!(error instanceof ForwardFailure)) show_failure(env, error_text(error));
    return false;
  }
}
