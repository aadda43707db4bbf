// How long ago a page changed, as the library pane's cards and the search sheet say it.

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;
const WEEK = 7 * DAY;

/** "сейчас", "5 мин.", "3 ч.", "2 д.", "4 нед." (under five weeks), "6 мес." (under a year), "2 г.". */
export function short_age_label(atMs: number, nowMs: number): string {
  const age = Math.max(0, nowMs - atMs);
  if (age < 45_000) return 'сейчас';
  if (age < HOUR) return `${Math.max(1, Math.floor(age / MINUTE))} мин.`;
  if (age < DAY) return `${Math.floor(age / HOUR)} ч.`;
  if (age < WEEK) return `${Math.floor(age / DAY)} д.`;
  if (age < 5 * WEEK) return `${Math.floor(age / WEEK)} нед.`;
  const months = Math.floor(age / (30 * DAY));
  if (months < 12) return `${Math.max(1, months)} мес.`;
  return `${Math.floor(age / (365 * DAY))} г.`;
}

const MONTHS = ['янв.', 'февр.', 'мар.', 'апр.', 'мая', 'июн.', 'июл.', 'авг.', 'сент.', 'окт.', 'нояб.', 'дек.'];

/** "только что", "<n> мин. назад" or "<n> ч. назад" the same day, "вчера", else day and month (and year). */
export function relative_time_label(atMs: number, nowMs: number): string {
  const age = Math.max(0, nowMs - atMs);
  if (age < 45_000) return 'только что';
  const at = new Date(atMs);
  const now = new Date(nowMs);
  const sameDay = at.toDateString() === now.toDateString();
  if (sameDay) return age < HOUR ? `${Math.max(1, Math.floor(age / MINUTE))} мин. назад` : `${Math.floor(age / HOUR)} ч. назад`;
  const yesterday = new Date(nowMs - DAY);
  if (at.toDateString() === yesterday.toDateString()) return 'вчера';
  const dayMonth = `${at.getDate()} ${MONTHS[at.getMonth()]}`;
  return at.getFullYear() === now.getFullYear() ? dayMonth : `${dayMonth} ${at.getFullYear()}`;
}
