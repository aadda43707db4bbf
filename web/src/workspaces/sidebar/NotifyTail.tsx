import { MaskIcon } from '../../ui';
import type { NotifyMode } from '../records';
import { notify_tail_model } from './notifyTail';

type Props = { unread: number; mentions: number; mode?: NotifyMode; isCompact?: boolean };

/** `sidebar-list-row-notify-tail`: shared by the workspace rows and the topic rows. */
export function NotifyTail({ unread, mentions, mode = 'all', isCompact = false }: Props) {
  const tail = notify_tail_model(unread, mentions, mode);
  if (!tail.unreadText && tail.mentions === 0 && !tail.bell) return null;
  const className = isCompact ? 'sidebar-list-row-notify-tail sidebar-list-row-notify-tail--compact' : 'sidebar-list-row-notify-tail';
  return (
    <span className={className} aria-label={tail.label || undefined} role={tail.label ? 'img' : undefined}>
      {tail.bell ? (
        <span className="sidebar-list-row-notify-tail__bell" title={tail.bell.label}>
          <MaskIcon maskUrl={tail.bell.icon} size={isCompact ? 12 : 14} />
        </span>
      ) : null}
      {tail.mentions > 0 ? (
        <span className="sidebar-list-row-notify-tail__mention" title={`Упоминания: ${tail.mentions}`}>
          <MaskIcon maskUrl="/icons/at-sign.svg" size={isCompact ? 10 : 12} />
        </span>
      ) : null}
      {tail.unreadText ? <span className="sidebar-list-row-notify-tail__unread">{tail.unreadText}</span> : null}
    </span>
  );
}
