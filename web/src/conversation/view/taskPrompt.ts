// "В задачу": a topic message handed to the workspace's assistant as a request for a kanban card,
// sent as a reply to that message so the card can point back at it.
import { envelope_preview_text, parse_envelope, type LocalMessageRow } from '../core';
import { strip_memory_markers } from '../display/memoMarkers';

const MESSAGE_TEXT_LIMIT = 3_000;

/** What the message says, as the request quotes it. */
export function task_message_text(row: LocalMessageRow): string {
  const env = parse_envelope(row.plaintext);
  const text = (() => {
    switch (env?.content_type) {
      case 'text':
        return strip_memory_markers(env.body);
      case 'image':
        return env.body.trim() || 'Изображение без подписи';
      case 'file':
        return env.body.trim() || 'Файл без подписи';
      case 'voice':
        return 'Голосовое сообщение';
      case 'sticker':
        return 'Стикер';
      case 'emoji':
        return 'Эмодзи';
      case 'payment': {
        const purpose = (env.meta as { purpose?: unknown } | undefined)?.purpose;
        return typeof purpose === 'string' && purpose.trim() ? `Платёж: ${purpose}` : 'Платёж';
      }
      default:
        return envelope_preview_text(row.plaintext);
    }
  })().trim();
  if (!text) return '(без текста)';
  return text.length > MESSAGE_TEXT_LIMIT ? `${text.slice(0, MESSAGE_TEXT_LIMIT)}…` : text;
}

export function task_prompt(row: LocalMessageRow, authorName: string): string {
  return [
    '@tavrick_ai',
    'Сделай из этого сообщения задачу в канбане этого пространства.',
    'Старайся решить задачу сам без лишних уточнений.',
    "Колонку выбери по смыслу текста: по умолчанию рабочая колонка вроде 'Надо сделать', но если в тексте явно звучит бэклог или идея — выбери соответствующую колонку.",
    'Если в пространстве только одна подходящая доска канбан, используй её без вопроса.',
    'Исполнителя и срок выжимай из текста по максимуму.',
    'Описание карточки сделай кратким и человеческим: только полезный контекст, без сырых идентификаторов, машинных меток времени и служебных полей.',
    `Источник: сообщение от @${authorName}`,
    `"""${task_message_text(row)}"""`,
    'Если после разумных эвристик всё ещё реально непонятно, задай один короткий уточняющий вопрос.',
  ].join('\n');
}
