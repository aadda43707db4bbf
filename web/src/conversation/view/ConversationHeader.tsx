// The conversation's header: who or what is open, its state line and its buttons and menu. The
// narrow layout adds the back button and folds the menu behind "Меню".
import { type AvatarPick } from '../core';
import { DropdownMenu, MaskIcon, type DropdownMenuItem } from '../../ui';
import { AvatarImage } from '../../ui';
import { topic_colour, type TopicColorVariant } from '../../ui';
import { cut_title } from './rowPermissions';

export type HeaderPeer = {
  userId: string;
  /** "@name", or the bot's or the news account's name. */
  label: string;
  avatar: AvatarPick | null;
  presence: 'online' | 'typing' | 'idle' | 'offline';
  subtitle: string;
  isBot: boolean;
};

type Props = {
  isNarrow: boolean;
  /** A direct chat's peer, or null for a vault. */
  peer: HeaderPeer | null;
  vault: { name: string; iconKey: string } | null;
  /** A workspace topic: its name and its workspace's, its icon and whether it is private. */
  topic?: { name: string; workspaceName: string; iconKey?: string | null; colorVariant?: TopicColorVariant | null; isPrivate?: boolean } | null;
  menuItems: DropdownMenuItem[];
  pinnedCount: number;
  onBack?: () => void;
  onOpenProfile?: () => void;
  onPinnedButton?: () => void;
  onSearchButton?: () => void;
};

function title_of(peer: HeaderPeer | null, vault: Props['vault'], topic: Props['topic'], isNarrow: boolean): { shown: string; full: string } {
  if (vault) return { shown: cut_title(vault.name, 22), full: vault.name };
  if (topic) return { shown: `#${cut_title(topic.name, isNarrow ? 18 : 14)}`, full: `#${topic.name}` };
  const full = peer?.label ?? '…';
  return { shown: isNarrow ? cut_title(full, 18) : full, full };
}

export function ConversationHeader({ isNarrow, peer, vault, topic, menuItems, pinnedCount, onBack, onOpenProfile, onPinnedButton, onSearchButton }: Props) {
  const title = title_of(peer, vault, topic, isNarrow);
  const searchLabel = topic ? 'Поиск по пространству' : 'Поиск в чате';
  const subtitle = topic ? (isNarrow ? cut_title(topic.workspaceName, 32) : '') : (peer?.subtitle ?? '');
  const isOnline = peer !== null && (peer.isBot || peer.presence !== 'offline');
  const picture = topic ? (
    <span className="chat-head__avatar chat-head__avatar--icon chat-head__avatar--topic" style={{ color: topic_colour(topic.colorVariant) }}>
      {topic.iconKey ? <MaskIcon name={topic.iconKey} size={22} /> : <span aria-hidden="true">{(topic.name.trim()[0] ?? '#').toUpperCase()}</span>}
      {topic.isPrivate ? (
        <span className="chat-head__private-badge workspace-topic-private-badge" aria-hidden="true">
          <MaskIcon name="lock-keyhole" size={10} />
        </span>
      ) : null}
    </span>
  ) : vault ? (
    <span className="chat-head__avatar chat-head__avatar--icon">
      <MaskIcon name={vault.iconKey} size={22} />
    </span>
  ) : (
    <span className="chat-head__avatar">
      <AvatarImage sources={peer?.avatar ?? null} name={peer?.label.replace(/^@/, '') ?? '…'} />
      {isOnline ? <span className="chat-head__presence-dot" aria-hidden="true" /> : null}
    </span>
  );
  return (
    <header className={isNarrow ? 'chat-head chat-head--narrow mobile-entity-header' : 'chat-head'}>
      {isNarrow && onBack ? (
        <button type="button" className="chat-head__back" aria-label="Назад" onClick={onBack}>
          {'<'}
        </button>
      ) : null}
      {onOpenProfile && peer && !peer.isBot ? (
        <button type="button" className="chat-head__avatar-button" aria-label="Профиль" onClick={onOpenProfile}>
          {picture}
        </button>
      ) : (
        picture
      )}
      <div className="chat-head__titles">
        <div className="chat-head__title" title={title.full} dir="auto">
          {title.shown}
        </div>
        {subtitle ? <div className="chat-head__subtitle">{subtitle}</div> : null}
      </div>
      <div className="chat-head__actions">
        {onPinnedButton ? (
          <button type="button" className="chat-head__button" aria-label="Закреплённые сообщения" title="Закреплённые сообщения" onClick={onPinnedButton}>
            <MaskIcon name="pin" size={18} />
            {isNarrow && pinnedCount > 0 ? <span className="chat-head__badge">{pinnedCount}</span> : null}
          </button>
        ) : null}
        {onSearchButton && !isNarrow ? (
          <button type="button" className="chat-head__button" aria-label={searchLabel} title={searchLabel} onClick={onSearchButton}>
            <MaskIcon name="search" size={18} />
          </button>
        ) : null}
        {menuItems.length > 0 ? <DropdownMenu items={menuItems} title={isNarrow ? 'Меню' : topic ? 'Меню темы' : 'Меню чата'} className="chat-head__menu" /> : null}
      </div>
    </header>
  );
}
