// The text a stored body is searched by, and mentions in topic bodies.
import { parse_envelope } from './parse';
import type { ContentType, EmojiMeta, PaymentMeta, StickerMeta } from './types';
import { is_object } from './values';

const TYPE_PREFIX = '{"content_type":"';

function starts_as(text: string, type: ContentType): boolean {
  return text.startsWith(`${TYPE_PREFIX}${type}"`);
}

/** Text searched for a stored body. Relies on the compact form with `content_type` first. */
export function message_search_text(text: string): string {
  if (!text.startsWith(TYPE_PREFIX)) return text;
  if (starts_as(text, 'deleted')) return '';
  const env = parse_envelope(text);
  if (!env) return text;
  switch (env.content_type) {
    case 'payment': {
      const meta = env.meta as PaymentMeta;
      return [meta.purpose, meta.status, `${(meta.amount_minor / 100).toFixed(2)} RUB`].join(' ');
    }
    case 'image':
      return env.body;
    case 'file': {
      const first = env.attachments[0];
      const filename = is_object(first) && typeof first.filename === 'string' ? first.filename : '';
      return [env.body, filename].join(' ');
    }
    case 'voice':
      return '';
    case 'sticker': {
      const id = (env.meta as StickerMeta).sticker_id;
      return id ? `Стикер ${id}` : 'Стикер';
    }
    case 'emoji': {
      const key = (env.meta as EmojiMeta).emoji_key;
      return key ? `Эмодзи ${key}` : 'Эмодзи';
    }
    case 'woocommerce_order':
      return env.body;
    default:
      return text;
  }
}

function is_word_char(ch: string | undefined): boolean {
  return ch !== undefined && /[a-z0-9_]/.test(ch);
}

/** Whether a topic body mentions "@name", with the name standing alone. */
export function mentions_user(body: string, username: string): boolean {
  const name = username.trim().toLowerCase();
  if (!name) return false;
  const haystack = message_search_text(body).toLowerCase();
  const needle = `@${name}`;
  for (let at = haystack.indexOf(needle); at !== -1; at = haystack.indexOf(needle, at + 1)) {
    if (!is_word_char(haystack[at - 1]) && !is_word_char(haystack[at + needle.length])) return true;
  }
  return false;
}
