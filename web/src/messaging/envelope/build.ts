// Writing envelopes. Their exact text matters (equality of bodies, the tombstone and the search
// text compare it literally), so every writer goes through the builders here.
import { file_caption_of, image_caption_of, parse_envelope, payment_of, read_file_caption, read_image_caption, unwrap_text } from './parse';
import { is_server_file_ref, is_server_image_ref, is_server_voice_ref } from './refs';
import type {
  AiMessageMeta,
  ContentType,
  EmojiMeta,
  FileRef,
  ImageRef,
  MessageEnvelope,
  PaymentMeta,
  ReactionAction,
  StickerMeta,
  VoiceRef,
} from './types';
import { normalize_reply, type Json } from './values';

const HEAD_KEYS = ['content_type', 'v', 'body', 'reply_to', 'attachments'] as const;

/**
 * The compact text of an envelope with its keys in the fixed order: `content_type`, `v`, `body`,
 * `reply_to`, `attachments`, then the type-specific keys in the order the object holds them.
 */
export function serialize_envelope(envelope: MessageEnvelope | Json): string {
  const ordered: Json = {};
  const source = envelope as Json;
  for (const key of HEAD_KEYS) {
    if (key in source && source[key] !== undefined) ordered[key] = source[key];
  }
  for (const [key, value] of Object.entries(source)) {
    if ((HEAD_KEYS as readonly string[]).includes(key) || value === undefined) continue;
    ordered[key] = value;
  }
  return JSON.stringify(ordered);
}

const TOMBSTONE = JSON.stringify({ content_type: 'deleted', v: 1, body: '', reply_to: null, attachments: [] });

export function tombstone_envelope(): string {
  return TOMBSTONE;
}

type ReplyArg = [reply_to?: string | null];

function with_reply(head: Json, reply: ReplyArg): Json {
  // The two-argument forms write no `reply_to` key at all; older readers tell the forms apart.
  return reply.length > 0 ? { ...head, reply_to: reply[0] ?? null } : head;
}

function build(content_type: ContentType, body: string, reply: ReplyArg, attachments: unknown[], tail: Json = {}): string {
  return serialize_envelope({ ...with_reply({ content_type, body }, reply), attachments, ...tail });
}

export function make_text_envelope(text: string, reply_to: string | null = null, meta?: AiMessageMeta): string {
  return build('text', text, [reply_to], [], meta === undefined ? {} : { meta });
}

export function make_image_envelope(caption: string, refs: ImageRef | ImageRef[], ...reply: ReplyArg): string {
  return build('image', caption, reply, Array.isArray(refs) ? refs : [refs]);
}

export function make_file_envelope(caption: string, ref: FileRef | FileRef[], ...reply: ReplyArg): string {
  const first = Array.isArray(ref) ? ref[0] : ref;
  return build('file', caption, reply, first === undefined ? [] : [first]);
}

export function make_voice_envelope(ref: VoiceRef | VoiceRef[], ...reply: ReplyArg): string {
  const first = Array.isArray(ref) ? ref[0] : ref;
  return build('voice', '', reply, first === undefined ? [] : [first]);
}

export function make_sticker_envelope(pack_id: string, sticker_id: string, ...reply: ReplyArg): string {
  return build('sticker', '', reply, [], { meta: { pack_id, sticker_id } });
}

export function make_emoji_envelope(emoji_key: string, ...reply: ReplyArg): string {
  return build('emoji', '', reply, [], { meta: { emoji_key } });
}

export function make_payment_envelope(meta: PaymentMeta, reply_to: string | null = null): string {
  return build('payment', '', [reply_to], [], { meta });
}

export function make_reaction_envelope(target_msg_id: string, emoji: string, action: ReactionAction): string {
  return build('reaction', '', [null], [], { meta: { target_msg_id, emoji, action } });
}

function rebuild_order(env: MessageEnvelope, reply_to: string | null): string {
  return serialize_envelope({
    content_type: 'woocommerce_order',
    body: env.body,
    reply_to,
    attachments: [],
    order: env.order,
    sbp_offer: env.sbp_offer ?? null,
    outreach_email: env.outreach_email ?? null,
  });
}

function rebuild_simple(env: MessageEnvelope, reply_to: string | null): string | null {
  switch (env.content_type) {
    case 'sticker': {
      const meta = env.meta as StickerMeta;
      return make_sticker_envelope(meta.pack_id, meta.sticker_id, reply_to);
    }
    case 'emoji':
      return make_emoji_envelope((env.meta as EmojiMeta).emoji_key, reply_to);
    case 'payment':
      return make_payment_envelope(env.meta as PaymentMeta, reply_to);
    default:
      return null;
  }
}

/**
 * The envelope stored for a topic message, whose body travels either as raw text or as an
 * envelope's JSON and whose reply target travels beside it.
 */
export function rewrap_with_reply(body: string, reply_to: string | null | undefined): string {
  const reply = normalize_reply(reply_to);
  const env = parse_envelope(body);
  if (body.trimStart().startsWith('{') && env?.content_type === 'deleted') return TOMBSTONE;
  if (env?.content_type === 'woocommerce_order') return rebuild_order(env, reply);
  const payment = payment_of(env);
  if (payment) return make_payment_envelope(payment, reply);
  const image = read_image_caption(body);
  if (image) return make_image_envelope(image.caption, image.attachments, reply);
  const file = read_file_caption(body);
  if (file) return make_file_envelope(file.caption, file.attachment, reply);
  if (env?.content_type === 'voice' && is_server_voice_ref(env.attachments[0])) {
    return make_voice_envelope(env.attachments[0], reply);
  }
  if (env) {
    const rebuilt = rebuild_simple(env, reply);
    if (rebuilt) return rebuilt;
  }
  return make_text_envelope(body, reply);
}

/** Brings a stored topic row's text to its canonical topic form; unreadable texts stay as they are. */
export function normalize_topic_plaintext(text: string): string {
  const env = parse_envelope(text);
  if (env) {
    switch (env.content_type) {
      case 'image': {
        const valid = env.attachments.filter(is_server_image_ref);
        return valid.length === 0 ? text : make_image_envelope(env.body, valid, env.reply_to);
      }
      case 'file':
        return is_server_file_ref(env.attachments[0]) ? make_file_envelope(env.body, env.attachments[0], env.reply_to) : text;
      case 'voice':
        return is_server_voice_ref(env.attachments[0]) ? make_voice_envelope(env.attachments[0], env.reply_to) : text;
      case 'sticker':
      case 'emoji':
      case 'payment':
        return rebuild_simple(env, env.reply_to) ?? text;
      case 'woocommerce_order':
        return rebuild_order(env, env.reply_to);
      case 'text': {
        const inner = parse_envelope(env.body);
        const payment = payment_of(inner);
        if (payment) return make_payment_envelope(payment, env.reply_to);
        const image = image_caption_of(inner);
        if (image) return make_image_envelope(image.caption, image.attachments, env.reply_to);
        const file = file_caption_of(inner);
        if (file) return make_file_envelope(file.caption, file.attachment, env.reply_to);
        return text;
      }
      default:
        break;
    }
  }
  const image = read_image_caption(text);
  if (image) return make_image_envelope(image.caption, image.attachments, null);
  const payment = payment_of(parse_envelope(text)) ?? payment_of(unwrap_text(parse_envelope(text)));
  if (payment) return make_payment_envelope(payment, null);
  const file = read_file_caption(text);
  if (file) return make_file_envelope(file.caption, file.attachment, null);
  return text;
}
