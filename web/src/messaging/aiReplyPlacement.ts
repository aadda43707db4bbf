// Where a bot's reply stands in time: right after the user message it answers, before the user's
// next message. All times are milliseconds; messages are taken in display order.
import { parse_envelope } from './envelope';
import { compare_rows } from './ordering';
import type { ModelTier } from './chatTypes';

type Timed = { id: string; from_id: string; created_at: number };

function own_message_times(messages: readonly Timed[], ownUserId: string, sourceId: string): { s: number; n: number | null } | null {
  const sorted = [...messages].sort(compare_rows);
  const index = sorted.findIndex((m) => m.id === sourceId && m.from_id === ownUserId);
  if (index === -1) return null;
  const s = sorted[index].created_at;
  const next = sorted.slice(index + 1).find((m) => m.from_id === ownUserId);
  return { s, n: next ? next.created_at : null };
}

/** The slot a send reserves for the reply to `sourceId`; null when the source is not an own message. */
export function reply_slot_after(messages: readonly Timed[], ownUserId: string, sourceId: string): number | null {
  const found = own_message_times(messages, ownUserId, sourceId);
  if (!found) return null;
  const { s, n } = found;
  if (n === null || s + 1 < n) return s + 1;
  const mid = Math.floor((s + n) / 2);
  return mid > s && mid < n ? mid : s;
}

/** Keeps a candidate slot after the source message and before the user's next one. */
export function clamp_reply_slot(messages: readonly Timed[], ownUserId: string, sourceId: string, candidate: number): number {
  const found = own_message_times(messages, ownUserId, sourceId);
  if (!found) return candidate;
  const { s, n } = found;
  if (n === null) return s + 1;
  if (s + 1 <= n - 1) return Math.min(Math.max(candidate, s + 1), n - 1);
  const mid = Math.floor((s + n) / 2);
  return mid > s && mid < n ? mid : s + 1;
}

/**
 * The time of a bot message relayed at `relayTime` in a conversation: between the first two
 * consecutive own messages after the bot's last answer, so a reply to the first of several
 * quick messages stands right after it.
 */
export function ai_reply_slot_time(
  messages: readonly Timed[],
  ownUserId: string,
  botIds: (id: string) => boolean,
  relayTime: number,
  sourceId?: string,
): number {
  const sorted = [...messages].sort(compare_rows);
  let lastBot = -1;
  sorted.forEach((m, i) => {
    if (botIds(m.from_id) && m.created_at < relayTime) lastBot = i;
  });
  let candidate = relayTime;
  for (let i = lastBot + 1; i + 1 < sorted.length; i += 1) {
    const l = sorted[i];
    const u = sorted[i + 1];
    if (l.from_id !== ownUserId || u.from_id !== ownUserId || u.created_at >= relayTime) continue;
    const late = Math.min(relayTime, u.created_at - 1);
    const mid = Math.floor((l.created_at + u.created_at) / 2);
    if (late > l.created_at) candidate = late;
    else if (mid > l.created_at && mid < u.created_at) candidate = mid;
    else if (l.created_at + 1 < u.created_at) candidate = l.created_at + 1;
    else candidate = l.created_at;
    break;
  }
  return sourceId === undefined ? candidate : clamp_reply_slot(sorted, ownUserId, sourceId, candidate);
}

const THINKING_PATTERN =
  /(?:сравни|проанализируй|разбери|пошагово|стратег|архитектур|trade-?off|трейд-?офф|вариант|риски|почему|как\s+лучше|(?<![\p{L}\p{N}_])если(?![\p{L}\p{N}_])|спланируй|(?<![\p{L}\p{N}_])план(?![\p{L}\p{N}_]))/iu;

/** The tier the client expects a bot to answer an envelope with, before the server says. */
export function expected_reply_tier(envelopeText: string): ModelTier {
  const env = parse_envelope(envelopeText);
  if (!env || env.content_type !== 'text') return 'fast';
  const mode = (env.meta as { quality_mode?: unknown } | undefined)?.quality_mode;
  if (mode === 'premium') return 'premium';
  if (mode === 'quality') return 'thinking';
  if (mode === 'fast') return 'fast';
  const body = env.body;
  const words = body.trim().split(/\s+/).filter(Boolean).length;
  if (words >= 28 || body.includes('\n') || THINKING_PATTERN.test(body)) return 'thinking';
  return 'fast';
}
