// Reading envelopes: every reader goes through `parse_envelope`, which never throws and gives
// null for anything this client cannot show.
import {
  clean_ai_meta,
  clean_emoji_meta,
  clean_outreach_email,
  clean_payment_meta,
  clean_premium_checkout,
  clean_reaction_meta,
  clean_sbp_offer,
  clean_sticker_meta,
  clean_woo_order,
} from './meta';
import { is_server_file_ref, is_server_image_ref } from './refs';
import type { FileCaption, ImageCaption, ImageRefServer, MessageEnvelope, PaymentMeta, ReactionMeta } from './types';
import { is_number, is_object, normalize_reply, type Json } from './values';

export function parse_json_object(text: unknown): Json | null {
  if (typeof text !== 'string') return null;
  try {
    const value: unknown = JSON.parse(text);
    return is_object(value) ? value : null;
  } catch {
    return null;
  }
}

function string_or_empty(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** Reads an envelope from its text; null for anything this client cannot show. Never throws. */
export function parse_envelope(text: unknown): MessageEnvelope | null {
  const obj = parse_json_object(text);
  if (!obj) return null;
  const reply_to = normalize_reply(obj.reply_to);
  const attachments = Array.isArray(obj.attachments) ? obj.attachments : [];
  switch (obj.content_type) {
    case 'text': {
      const env: MessageEnvelope = { ...obj, content_type: 'text', body: string_or_empty(obj.body), reply_to, attachments };
      const meta = clean_ai_meta(obj.meta);
      if (meta) env.meta = meta;
      return env;
    }
    case 'system_auto':
      return { content_type: 'system_auto', body: string_or_empty(obj.body), reply_to: null, attachments: [] };
    case 'image':
    case 'file':
    case 'voice':
      return { ...obj, content_type: obj.content_type, body: string_or_empty(obj.body), reply_to, attachments };
    case 'payment': {
      const meta = clean_payment_meta(obj.meta);
      return meta ? { content_type: 'payment', body: '', reply_to, attachments: [], meta } : null;
    }
    case 'sticker': {
      const meta = clean_sticker_meta(obj.meta);
      return meta ? { content_type: 'sticker', body: '', reply_to, attachments: [], meta } : null;
    }
    case 'emoji': {
      const meta = clean_emoji_meta(obj.meta);
      return meta ? { content_type: 'emoji', body: '', reply_to, attachments: [], meta } : null;
    }
    case 'reaction': {
      const meta = clean_reaction_meta(obj.meta);
      return meta ? { ...obj, content_type: 'reaction', body: '', reply_to: null, attachments: [], meta } : null;
    }
    case 'ai_premium_checkout': {
      const info = clean_premium_checkout(obj.ai_premium_checkout);
      if (!info || typeof obj.body !== 'string' || !Array.isArray(obj.attachments) || obj.attachments.length !== 0) return null;
      const env: MessageEnvelope = { content_type: 'ai_premium_checkout', body: '', reply_to, attachments: [], ai_premium_checkout: info };
      const meta = clean_ai_meta(obj.meta);
      if (meta) env.meta = meta;
      return env;
    }
    case 'woocommerce_order': {
      const order = clean_woo_order(obj.order);
      const sbp_offer = clean_sbp_offer(obj.sbp_offer);
      const outreach_email = clean_outreach_email(obj.outreach_email);
      if (!order || sbp_offer === undefined || outreach_email === undefined) return null;
      return {
        content_type: 'woocommerce_order',
        body: string_or_empty(obj.body),
        reply_to,
        attachments: [],
        order,
        sbp_offer,
        outreach_email,
      };
    }
    case 'deleted':
      return { content_type: 'deleted', v: is_number(obj.v) ? obj.v : 1, body: '', reply_to: null, attachments: [] };
    default:
      return null;
  }
}

export function is_deleted_envelope(text: unknown): boolean {
  return parse_envelope(text)?.content_type === 'deleted';
}

export function envelope_reply_target(text: unknown): string | null {
  const env = parse_envelope(text);
  if (!env || env.content_type === 'reaction' || env.content_type === 'deleted') return null;
  return env.reply_to;
}

export function envelope_reaction(text: unknown): ReactionMeta | null {
  const env = parse_envelope(text);
  return env?.content_type === 'reaction' ? (env.meta as ReactionMeta) : null;
}

/** Blob ids worth fetching or pinning: ids of real uploads, never the service's own files. */
export function envelope_blob_ids(text: unknown): string[] {
  const env = parse_envelope(text);
  if (!env || (env.content_type !== 'image' && env.content_type !== 'file' && env.content_type !== 'voice')) return [];
  const ids: string[] = [];
  for (const ref of env.attachments) {
    if (!is_object(ref) || ref.storage === 'service') continue;
    if (typeof ref.blob_id === 'string' && ref.blob_id.length >= 32) ids.push(ref.blob_id);
  }
  return ids;
}

export function unwrap_text(env: MessageEnvelope | null): MessageEnvelope | null {
  return env?.content_type === 'text' ? parse_envelope(env.body) : null;
}

export function image_caption_of(env: MessageEnvelope | null): ImageCaption | null {
  if (env?.content_type !== 'image' || env.attachments.length === 0) return null;
  if (!env.attachments.every(is_server_image_ref)) return null;
  const attachments = env.attachments as ImageRefServer[];
  return { caption: env.body, attachment: attachments[0], attachments };
}

export function file_caption_of(env: MessageEnvelope | null): FileCaption | null {
  if (env?.content_type !== 'file' || !is_server_file_ref(env.attachments[0])) return null;
  return { caption: env.body, attachment: env.attachments[0] };
}

/** A topic image envelope (or a text envelope wrapping one) whose references are all topic blobs. */
export function read_image_caption(text: unknown): ImageCaption | null {
  const env = parse_envelope(text);
  return image_caption_of(env) ?? image_caption_of(unwrap_text(env));
}

/** A topic file envelope (or a text envelope wrapping one) whose first reference is a topic blob. */
export function read_file_caption(text: unknown): FileCaption | null {
  const env = parse_envelope(text);
  return file_caption_of(env) ?? file_caption_of(unwrap_text(env));
}

export function payment_of(env: MessageEnvelope | null): PaymentMeta | null {
  return env?.content_type === 'payment' ? (env.meta as PaymentMeta) : null;
}
