// What the screens show for a stored message in one line: the preview of a quoted or forwarded
// message and the chat list's line. These are the screens' own texts; the envelope itself knows
// none of them.
import { icon_emoji_label, sticker_label } from './catalogue';
import { is_file_ref, parse_envelope, parse_json_object, type EmojiMeta, type PaymentMeta, type StickerMeta } from './envelope';

const ruNumber = new Intl.NumberFormat('ru-RU');
const ruMoney = new Intl.NumberFormat('ru-RU', { minimumFractionDigits: 0, maximumFractionDigits: 2 });

export function envelope_preview_text(text: string): string {
  const env = parse_envelope(text);
  if (!env) {
    const obj = parse_json_object(text);
    return obj && typeof obj.body === 'string' ? obj.body : text;
  }
  switch (env.content_type) {
    case 'text': {
      if (env.body.trimStart().startsWith('{')) {
        const inner = parse_envelope(env.body);
        if (inner?.content_type === 'text') return inner.body;
      }
      return env.body;
    }
    case 'system_auto':
    case 'image':
    case 'file':
      return env.body;
    case 'voice':
      return '';
    case 'payment':
      return (env.meta as PaymentMeta).purpose;
    case 'ai_premium_checkout':
      return `Пополнение ¤ — ${ruNumber.format(env.ai_premium_checkout!.amount_rub)} ₽`;
    case 'woocommerce_order':
      return env.body.trim() || 'Заказ WooCommerce';
    case 'sticker': {
      const meta = env.meta as StickerMeta;
      return sticker_label(meta.pack_id, meta.sticker_id);
    }
    case 'emoji':
      return icon_emoji_label((env.meta as EmojiMeta).emoji_key);
    case 'reaction':
      return 'Реакция';
    case 'deleted':
      return 'Сообщение удалено';
  }
}

export function envelope_list_preview(text: string): string {
  const env = parse_envelope(text);
  switch (env?.content_type) {
    case 'deleted':
      return 'Сообщение удалено';
    case 'image': {
      const caption = env.body.trim();
      if (caption) return caption;
      return env.attachments.length > 1 ? `Фото (${env.attachments.length})` : 'Фото';
    }
    case 'file': {
      const caption = env.body.trim();
      if (caption) return caption;
      const first = env.attachments[0];
      return is_file_ref(first) && typeof first.filename === 'string' ? first.filename : 'Файл';
    }
    case 'voice':
      return '🎤 Голосовое';
    case 'payment': {
      const meta = env.meta as PaymentMeta;
      return `Оплата ${ruMoney.format(meta.amount_minor / 100)} ${meta.currency}`;
    }
    case 'ai_premium_checkout': {
      const info = env.ai_premium_checkout!;
      return `Пополнение ¤ — ${info.credits} кр. · ${ruNumber.format(info.amount_rub)} ₽`;
    }
    case 'woocommerce_order':
      return env.body.trim().split('\n')[0] || 'Заказ WooCommerce';
    case 'sticker': {
      const meta = env.meta as StickerMeta;
      return `🎨 ${sticker_label(meta.pack_id, meta.sticker_id)}`;
    }
    case 'emoji':
      return `◌ ${icon_emoji_label((env.meta as EmojiMeta).emoji_key)}`;
    case 'reaction':
      return 'Реакция';
    default:
      return envelope_preview_text(text).trim() || '…';
  }
}
