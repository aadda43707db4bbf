// Which body a bubble draws for a message. Server-only content types (payments, top-ups, shop
// orders, system lines) are believed in direct chats only when a system user sent them, and in
// topics only once the service has taken the message (the service refuses such bodies from
// clients, so a local copy that is not confirmed is the user's own text); otherwise they show
// their preview text as plain text.
import {
  envelope_preview_text,
  is_file_ref,
  is_image_ref,
  is_system_user,
  is_voice_ref,
  parse_envelope,
  sticker_picture_path,
  is_tinted_sticker_pack,
  type LocalMessageRow,
  type MessageEnvelope,
} from '../core';
import { first_preview_url, is_download_url } from './linkRules';
import { strip_memory_markers } from './memoMarkers';
import { is_single_url_text } from './textSegments';

export type BubbleBody =
  | { kind: 'system'; text: string; aside: string | null }
  | { kind: 'payment' | 'premium-checkout' | 'woo-order'; envelope: MessageEnvelope; fallbackText: string }
  | { kind: 'pre-text'; text: string }
  | { kind: 'images'; caption: string; refs: unknown[] }
  | { kind: 'files'; caption: string; refs: unknown[] }
  | { kind: 'voice'; ref: unknown }
  | { kind: 'sticker'; picture: string; isTinted: boolean }
  | { kind: 'emoji'; key: string }
  | { kind: 'link-only'; url: string }
  | { kind: 'deleted' }
  | { kind: 'text'; text: string };

const RECEIPT_MARK = 'Чек сформирован';

function system_body(body: string): BubbleBody {
  const lines = body.split('\n');
  const asideIndex = body.includes(RECEIPT_MARK) ? lines.findIndex((line) => line.trimStart().startsWith('Запросил:')) : -1;
  if (asideIndex === -1) return { kind: 'system', text: body, aside: null };
  const rest = lines.filter((_, i) => i !== asideIndex).join('\n');
  return { kind: 'system', text: rest, aside: lines[asideIndex] };
}

function plain(envelopeText: string): BubbleBody {
  return { kind: 'text', text: strip_memory_markers(envelope_preview_text(envelopeText)) };
}

export function bubble_body(row: LocalMessageRow, text: string, inTopic: boolean): BubbleBody {
  const envelope = parse_envelope(text);
  if (!envelope) return plain(text);
  const isUnconfirmed = row.pending === true || row.queued === true || row.failed === true;
  const isTrusted = inTopic ? !isUnconfirmed : is_system_user(row.from_id);
  switch (envelope.content_type) {
    case 'deleted':
      return { kind: 'deleted' };
    case 'system_auto':
      return isTrusted ? system_body(envelope.body) : plain(text);
    case 'payment':
      return isTrusted ? { kind: 'payment', envelope, fallbackText: envelope_preview_text(text) } : plain(text);
    case 'ai_premium_checkout':
      return isTrusted ? { kind: 'premium-checkout', envelope, fallbackText: envelope_preview_text(text) } : plain(text);
    case 'woocommerce_order':
      if (!isTrusted) return plain(text);
      return inTopic ? { kind: 'woo-order', envelope, fallbackText: envelope.body } : { kind: 'pre-text', text: envelope.body };
    case 'image': {
      const refs = envelope.attachments.filter(is_image_ref);
      return refs.length > 0 ? { kind: 'images', caption: envelope.body, refs: refs.slice(0, 10) } : plain(text);
    }
    case 'file': {
      const refs = envelope.attachments.filter(is_file_ref);
      return refs.length > 0 ? { kind: 'files', caption: envelope.body, refs } : plain(text);
    }
    case 'voice':
      return is_voice_ref(envelope.attachments[0]) ? { kind: 'voice', ref: envelope.attachments[0] } : plain(text);
    case 'sticker': {
      const meta = envelope.meta as { pack_id: string; sticker_id: string };
      const picture = sticker_picture_path(meta.pack_id, meta.sticker_id);
      return picture ? { kind: 'sticker', picture, isTinted: is_tinted_sticker_pack(meta.pack_id) } : plain(text);
    }
    case 'emoji':
      return { kind: 'emoji', key: (envelope.meta as { emoji_key: string }).emoji_key };
    case 'text': {
      const body = envelope_preview_text(text);
      const url = is_single_url_text(body) ? first_preview_url(body) : null;
      if (url && !is_download_url(url)) return { kind: 'link-only', url };
      return { kind: 'text', text: strip_memory_markers(body) };
    }
    default:
      return plain(text);
  }
}
