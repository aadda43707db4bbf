import { is_system_user, useOverlayHistoryEntry, user_display_name, type AvatarPick } from '../core';
import { useEscapeKey } from '../../ui';
import { AvatarImage } from '../../ui';
import '../styles/chatDialogs.css';

export type ProfilePeer = { userId: string; username: string; avatar: AvatarPick | null };

export type PeerProfileProps = {
  peer: ProfilePeer;
  isContact: boolean;
  canOpenChat: boolean;
  isInThatChat: boolean;
  isOnline: boolean;
  actionHint?: string | null;
  onClose(): void;
  onAddFriend(): void;
  onRemoveContact(): void;
  onOpenChat(): void;
};

/** The profile dialog of a peer; what its buttons do belongs to the conversation view. */
export function PeerProfile(props: PeerProfileProps) {
  const { peer, onClose } = props;
  useOverlayHistoryEntry(onClose);
  useEscapeKey(onClose);
  const isSystem = is_system_user(peer.userId);
  const name = user_display_name(peer.userId, peer.username);
  return (
    <div className="dialog-frame__backdrop peer-profile__backdrop" aria-label="Закрыть" onClick={(event) => event.target === event.currentTarget && onClose()}>
      <div className="dialog-frame peer-profile" role="dialog" aria-modal="true" aria-label="Профиль">
        <button type="button" className="dialog-frame__close" aria-label="Закрыть" onClick={onClose}>
          ×
        </button>
        <span className={props.isOnline ? 'peer-profile__avatar peer-profile__avatar--online' : 'peer-profile__avatar'}>
          <AvatarImage sources={peer.avatar} name={name} />
        </span>
        <div className="peer-profile__name" dir="auto">
          {name}
        </div>
        {!isSystem && (
          <div className="peer-profile__handle" dir="auto">
            @{peer.username}
          </div>
        )}
        {!isSystem && <ProfileActions {...props} />}
      </div>
    </div>
  );
}

function ProfileActions({ isContact, canOpenChat, isInThatChat, actionHint, onAddFriend, onRemoveContact, onOpenChat }: PeerProfileProps) {
  return (
    <div className="peer-profile__actions">
      {canOpenChat &&
        (isInThatChat ? (
          <button type="button" disabled>
            Этот чат уже открыт
          </button>
        ) : (
          <button type="button" className="peer-profile__primary" onClick={onOpenChat}>
            Написать в личку
          </button>
        ))}
      {isContact ? (
        <button type="button" className="peer-profile__danger" onClick={onRemoveContact}>
          Удалить из контактов
        </button>
      ) : (
        <>
          <button type="button" onClick={onAddFriend}>
            Добавить в контакты
          </button>
          {actionHint && <div className="peer-profile__hint">{actionHint}</div>}
        </>
      )}
    </div>
  );
}

export { PeerProfile as peer_profile };
