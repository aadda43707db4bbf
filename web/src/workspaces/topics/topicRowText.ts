// What a topic row says besides its name: the leading letter, the time of the last message and
// the line under the name.
import type { Topic } from '../records';

const WEEKDAYS = ['вс', 'пн', 'вт', 'ср', 'чт', 'пт', 'сб'];
const DAY_MS = 24 * 60 * 60 * 1000;
const two = (value: number) => String(value).padStart(2, '0');

function day_start(ms: number): number {
  const at = new Date(ms);
  return new Date(at.getFullYear(), at.getMonth(), at.getDate()).getTime();
}

/** Today "HH:mm", one to six calendar days back the short weekday, else "dd.MM". */
export function topic_time_label(ms: number, now: number = Date.now()): string {
  if (!Number.isFinite(ms) || ms <= 0) return '';
  const at = new Date(ms);
  // Rounding absorbs the hour a daylight-saving change adds to or takes from a day.
  const daysBack = Math.round((day_start(now) - day_start(ms)) / DAY_MS);
  if (daysBack === 0) return `${two(at.getHours())}:${two(at.getMinutes())}`;
  if (daysBack >= 1 && daysBack <= 6) return WEEKDAYS[at.getDay()];
  return `${two(at.getDate())}.${two(at.getMonth() + 1)}`;
}

/** The upper-cased first grapheme of the name, so a flag or an accented letter stays whole. */
export function topic_initial(name: string): string {
  const trimmed = name.trim();
  if (!trimmed) return '#';
  const segmenter = typeof Intl.Segmenter === 'function' ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : null;
  const first = segmenter ? (segmenter.segment(trimmed)[Symbol.iterator]().next().value?.segment ?? '') : Array.from(trimmed)[0];
  return first.toUpperCase();
}

export type TopicPreviewLine = { text: string; isMuted: boolean };

/**
 * "Вы: " for the user's own last message, else the author's name and ": " when it is known, then
 * the trimmed preview; without a preview what the topic's type has instead.
 */
export function topic_preview_line(
  topic: Pick<Topic, 'topic_type' | 'last_message_preview' | 'last_message_author_id'>,
  ownUserId: string | null,
  nameOf: (userId: string) => string | null,
): TopicPreviewLine {
  const preview = topic.last_message_preview?.trim() ?? '';
  if (!preview) return { text: topic.topic_type === 'documentation' ? 'Нет страниц' : 'Нет сообщений', isMuted: true };
  const author = topic.last_message_author_id;
  if (author && author === ownUserId) return { text: `Вы: ${preview}`, isMuted: false };
  const name = author ? nameOf(author) : null;
  return { text: name ? `${name}: ${preview}` : preview, isMuted: false };
}
