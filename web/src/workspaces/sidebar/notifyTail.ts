// What a workspace or topic row shows at its end: unread messages other than mentions, the
// mention mark, and the topic's notification mode.
import type { NotifyMode } from '../records';

export type NotifyTailModel = {
  /** The unread number without mentions, "99+" above 99; null when there is none. */
  unreadText: string | null;
  mentions: number;
  bell: { icon: string; label: string } | null;
  label: string;
};

const count = (value: number): number => (Number.isFinite(value) && value > 0 ? Math.floor(value) : 0);

export function notify_tail_model(unread: number, mentions: number, mode: NotifyMode = 'all'): NotifyTailModel {
  const mentionCount = count(mentions);
  const plain = Math.max(0, count(unread) - mentionCount);
  const bell =
    mode === 'mentions'
      ? { icon: '/icons/bell-dot.svg', label: 'Уведомления: только @упоминания' }
      : mode === 'none'
        ? { icon: '/icons/bell-off.svg', label: 'Уведомления выключены' }
        : null;
  const parts = [mentionCount > 0 ? `Упоминания: ${mentionCount}` : '', plain > 0 ? `Непрочитано: ${plain}` : ''].filter(Boolean);
  return { unreadText: plain > 0 ? (plain > 99 ? '99+' : String(plain)) : null, mentions: mentionCount, bell, label: parts.join(', ') };
}

/** The collapsed section's badge: the unread sum of every workspace. */
export function unread_sum(workspaces: ReadonlyArray<{ unread_count: number }>): number {
  return workspaces.reduce((sum, workspace) => sum + count(workspace.unread_count), 0);
}
