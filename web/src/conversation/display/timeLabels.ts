// Time and presence labels shared by the chat, the sidebar and the documentation lists.

const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

const relativeFormat = new Intl.RelativeTimeFormat('ru', { numeric: 'auto' });
const hourMinute = new Intl.DateTimeFormat('ru-RU', { hour: '2-digit', minute: '2-digit' });
const dayMonth = new Intl.DateTimeFormat('ru-RU', { day: 'numeric', month: 'long' });
const dayMonthYear = new Intl.DateTimeFormat('ru-RU', { day: 'numeric', month: 'long', year: 'numeric' });

type Step = { unit: Intl.RelativeTimeFormatUnit; short: string; value: (ms: number) => number; below: number };

// Each step holds while its value stays below `below`; the last one has no bound.
const STEPS: Step[] = [
  { unit: 'minute', short: ' мин.', value: (ms) => Math.floor(ms / MINUTE), below: 60 },
  { unit: 'hour', short: ' ч.', value: (ms) => Math.floor(ms / HOUR), below: 24 },
  { unit: 'day', short: ' д.', value: (ms) => Math.floor(ms / DAY), below: 7 },
  { unit: 'week', short: ' нед.', value: (ms) => Math.floor(ms / (7 * DAY)), below: 5 },
  { unit: 'month', short: ' мес.', value: (ms) => Math.floor(ms / DAY / 30), below: 12 },
  { unit: 'year', short: ' г.', value: (ms) => Math.floor(ms / DAY / 365), below: Infinity },
];

function age_step(ms: number): { step: Step; value: number } {
  for (const step of STEPS) {
    const value = step.value(ms);
    if (value < step.below) return { step, value };
  }
  const last = STEPS[STEPS.length - 1];
  return { step: last, value: last.value(ms) };
}

function parse_time(iso: string): number | null {
  const at = Date.parse(iso);
  return Number.isFinite(at) ? at : null;
}

export function relative_age_label(iso: string, now: number = Date.now()): string {
  const at = parse_time(iso);
  if (at === null) return '';
  const age = Math.max(0, now - at);
  if (age < 45 * SECOND) return 'только что';
  const { step, value } = age_step(age);
  return relativeFormat.format(-value, step.unit);
}

export function short_age_label(iso: string, now: number = Date.now()): string {
  const at = parse_time(iso);
  if (at === null) return '';
  const age = Math.max(0, now - at);
  if (age < 45 * SECOND) return 'сейчас';
  const { step, value } = age_step(age);
  return `${value}${step.short}`;
}

function same_day(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

function yesterday_of(now: Date): Date {
  const day = new Date(now);
  day.setDate(day.getDate() - 1);
  return day;
}

/** Documentation pages: "только что", minutes and hours today, "вчера", then dates. */
export function relative_time_label(ms: number, now: number = Date.now()): string {
  const at = new Date(ms);
  const today = new Date(now);
  const age = Math.max(0, now - ms);
  if (age < 45 * SECOND) return 'только что';
  if (same_day(at, today)) {
    return age < HOUR ? `${Math.floor(age / MINUTE)} мин. назад` : `${Math.floor(age / HOUR)} ч. назад`;
  }
  if (same_day(at, yesterday_of(today))) return 'вчера';
  return at.getFullYear() === today.getFullYear() ? dayMonth.format(at) : dayMonthYear.format(at);
}

/** The time under a message: hour and minute today, "вчера", else day and month. */
export function message_time_label(ms: number, now: number = Date.now()): string {
  const at = new Date(ms);
  const today = new Date(now);
  if (same_day(at, today)) return hourMinute.format(at);
  if (same_day(at, yesterday_of(today))) return 'вчера';
  return dayMonth.format(at);
}

export type PresenceStatus = 'typing' | 'online' | 'idle' | 'offline';

export function presence_label(status: PresenceStatus | null | undefined, lastSeenIso?: string | null, now: number = Date.now()): string {
  switch (status) {
    case 'typing':
      return 'печатает…';
    case 'online':
    case 'idle':
      return 'в сети';
    case 'offline': {
      if (!lastSeenIso) return '';
      const age = relative_age_label(lastSeenIso, now);
      return age ? `был(а) ${age}` : '';
    }
    default:
      return '';
  }
}

/** Minutes and two-digit seconds, as voice messages show their length. */
export function clock_label(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  return `${Math.floor(total / 60)}:${String(total % 60).padStart(2, '0')}`;
}

const two = (value: number) => String(value).padStart(2, '0');

/** Lists of the chat's panels (files, pinned, search): "05.03, 14:07". */
export function panel_time_label(ms: number): string {
  if (!Number.isFinite(ms)) return '';
  const at = new Date(ms);
  return `${two(at.getDate())}.${two(at.getMonth() + 1)}, ${two(at.getHours())}:${two(at.getMinutes())}`;
}

/** The time of a chat's last message in the sidebar; nothing for an unreadable time. */
export function sidebar_preview_time_label(ms: number, now: number = Date.now()): string {
  if (!Number.isFinite(ms)) return '';
  const at = new Date(ms);
  const today = new Date(now);
  if (same_day(at, today)) return `${two(at.getHours())}:${two(at.getMinutes())}`;
  if (same_day(at, yesterday_of(today))) return 'вчера';
  const age = Math.max(0, now - ms);
  if (age < MINUTE) return 'сейчас';
  if (age < HOUR) return `${Math.floor(age / MINUTE)} м.`;
  if (age < 48 * HOUR) return `${Math.floor(age / HOUR)} ч.`;
  if (age < 14 * DAY) return `${Math.floor(age / DAY)} д.`;
  return `${two(at.getDate())}.${two(at.getMonth() + 1)}`;
}
