// The short texts a card shows: due dates, checklist progress, file sizes and comment times.
import { format } from 'date-fns';
import { ru } from 'date-fns/locale/ru';
import type { ChecklistItem } from './records';

/** Day and short month in Russian ("5 янв."). */
export function due_label(dueAt: number): string {
  return format(dueAt, 'd MMM', { locale: ru });
}

/** Two-digit day, month, hour and minute ("05.01 09:30"); also the time of a comment. */
export function short_time_label(ms: number): string {
  return format(ms, 'dd.MM HH:mm');
}

export function is_overdue(dueAt: number | null, isDone: boolean, now: number): boolean {
  return dueAt !== null && !isDone && dueAt < now;
}

export type ChecklistProgress = { done: number; total: number; percent: number; isComplete: boolean };

export function checklist_progress(items: readonly ChecklistItem[]): ChecklistProgress {
  const total = items.length;
  const done = items.filter((item) => item.done).length;
  return { done, total, percent: total === 0 ? 0 : Math.round((done / total) * 100), isComplete: total > 0 && done === total };
}

const KIB = 1024;
const MIB = 1024 * 1024;

/** "<x.x> MB" from 1 MiB, else "<n> KB" rounded from 1 KiB, else "<n> B". */
export function file_size_label(bytes: number): string {
  if (bytes >= MIB) return `${(bytes / MIB).toFixed(1)} MB`;
  if (bytes >= KIB) return `${Math.round(bytes / KIB)} KB`;
  return `${bytes} B`;
}

/** A title or name cut to `max` characters, with an ellipsis when it was longer. */
export function cut_text(text: string, max: number): string {
  const characters = [...text];
  return characters.length > max ? `${characters.slice(0, max).join('')}…` : text;
}
