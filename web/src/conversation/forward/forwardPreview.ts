// The one line the forward dialog shows for the message it is about to copy.
import { envelope_preview_text, is_file_ref, is_voice_ref, parse_envelope } from '../core';

const text_field = (value: unknown): string => (typeof value === 'string' ? value : '');

/** `message_preview_text`: text-like and unreadable bodies by their preview, media by a label. */
export function message_preview_text(plaintext: string): string {
  const envelope = parse_envelope(plaintext);
  if (!envelope) return envelope_preview_text(plaintext) || 'Текст';
  const caption = envelope.body.trim();
  const first: unknown = envelope.attachments[0];
  switch (envelope.content_type) {
    case 'text':
    case 'reaction':
    case 'deleted':
      return envelope_preview_text(plaintext) || 'Текст';
    case 'image': {
      if (caption) return caption;
      const count = envelope.attachments.length;
      return count > 1 ? `[Изображения (${count})]` : count === 1 ? '[Изображение]' : '[Вложение]';
    }
    case 'file': {
      if (caption) return caption;
      if (!is_file_ref(first)) return '[Файл]';
      const ref = first as { mime?: unknown; filename?: unknown };
      if (text_field(ref.mime).startsWith('image/')) return '[Изображение]';
      return `[Файл: ${text_field(ref.filename)}]`;
    }
    case 'voice':
      return is_voice_ref(first) ? '[Голосовое]' : '[Аудио]';
    case 'sticker':
      return '[Стикер]';
    case 'emoji':
      return '[Эмодзи]';
    default:
      return envelope_preview_text(plaintext) || 'Сообщение';
  }
}

