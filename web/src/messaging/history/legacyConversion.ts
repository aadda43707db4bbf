// Legacy messages carry attachments as secret boxes under a key in the reference itself. Moving
// them to plain bodies means fetching and opening the box, then storing the bytes again where
// the conversation keeps its blobs today.
import {
  is_inline_file_ref,
  is_inline_image_ref,
  is_inline_voice_ref,
  make_file_envelope,
  make_image_envelope,
  make_voice_envelope,
  parse_envelope,
  type InlineKeyRef,
} from '../envelope';
import type { MessagingEnv } from '../messagingEnv';
import { file_ref, image_ref, voice_ref, type Destination } from '../sending/destinations';

const quiet = () => undefined;
const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

function inline_ref(attachment: unknown): InlineKeyRef | null {
  return is_inline_image_ref(attachment) || is_inline_file_ref(attachment) || is_inline_voice_ref(attachment) ? attachment : null;
}

/**
 * The plain envelope of an opened legacy text: null when it is neither a text without
 * attachments nor an image, file or voice note with one inline-key attachment.
 * `reply`: the reply target the rebuilt envelope carries (direct messages: none).
 */
export async function convert_legacy_envelope(
  env: MessagingEnv,
  text: string,
  dest: Destination,
  scope: { vaultId: string | null },
  reply: [string | null] | [],
): Promise<string | null> {
  const envelope = parse_envelope(text);
  if (!envelope) return null;
  if (envelope.content_type === 'text') return envelope.attachments.length === 0 ? text : null;
  if (envelope.content_type !== 'image' && envelope.content_type !== 'file' && envelope.content_type !== 'voice') return null;
  if (envelope.attachments.length !== 1) return null;
  const ref = inline_ref(envelope.attachments[0]);
  if (!ref || ref.kind !== envelope.content_type) return null;
  const bytes = await env.blobs.download(ref, scope);
  const mime = ref.mime || 'application/octet-stream';
  const blobId = await env.blobs.upload(dest, bytes, mime, quiet);
  switch (envelope.content_type) {
    case 'image':
      return make_image_envelope(envelope.body, image_ref(dest, blobId, mime, num(ref.width), num(ref.height)), ...reply);
    case 'file':
      return make_file_envelope(envelope.body, file_ref(dest, blobId, mime, ref.filename || 'file', bytes.length), ...reply);
    case 'voice': {
      const waveform = Array.isArray(ref.waveform) ? ref.waveform.filter((n): n is number => typeof n === 'number') : [];
      return make_voice_envelope(voice_ref(dest, blobId, mime, num(ref.duration_ms), waveform), ...reply);
    }
  }
}

/** Batches of at most `size`, in order. */
export function batches<T>(items: readonly T[], size: number): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size));
  return out;
}
