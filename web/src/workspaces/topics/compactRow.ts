// The compact rail's rows: the badges on the avatar, the name a screen reader hears in place of
// the hidden texts, and where the hover card goes.
import type { Topic } from '../records';

/** Below this width the rail draws its rows as avatars alone. */
export const COMPACT_RAIL_BELOW_PX = 184;
export const HOVER_CARD_WIDTH_PX = 264;
const CARD_GAP_PX = 12;

export type CompactBadges = { mentions: number; unread: number };

/** Mentions on their own badge; the unread badge counts the rest. */
export function compact_badges(topic: Pick<Topic, 'unread_count' | 'mention_count'>): CompactBadges {
  const mentions = Math.max(0, topic.mention_count);
  return { mentions, unread: Math.max(0, topic.unread_count - mentions) };
}

export function badge_count_text(count: number): string {
  return count > 99 ? '99+' : String(count);
}

export function compact_row_label(topic: Pick<Topic, 'name' | 'unread_count' | 'mention_count'>): string {
  const { mentions, unread } = compact_badges(topic);
  const parts = [topic.name];
  if (mentions > 0) parts.push(`упоминания: ${mentions}`);
  if (unread > 0) parts.push(`непрочитано: ${unread}`);
  return parts.join(', ');
}

const TYPE_LABELS: Record<Topic['topic_type'], string> = { chat: 'Чат', kanban: 'Доска', documentation: 'Библиотека' };

export function topic_type_label(type: Topic['topic_type']): string {
  return TYPE_LABELS[type];
}

/** 12 px right of the row, at its top, and never closer than 12 px to the window's edges. */
export function hover_card_position(
  row: { right: number; top: number },
  card: { height: number },
  view: { width: number; height: number },
): { left: number; top: number } {
  const left = Math.max(CARD_GAP_PX, Math.min(row.right + CARD_GAP_PX, view.width - HOVER_CARD_WIDTH_PX - CARD_GAP_PX));
  const top = Math.max(CARD_GAP_PX, Math.min(row.top, view.height - card.height - CARD_GAP_PX));
  return { left, top };
}
