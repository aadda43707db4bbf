// The profile dialog the view opens for its direct chat's peer or for a topic's author, and what
// its buttons do: ask to become contacts, open the direct chat, end the contact.
import { useState } from 'react';
import { useChatDispatch, type ConversationKey } from '../core';
import { PeerProfile } from '../profile/PeerProfile';
import { normalize_contact_name } from '../sidebar/dmListOrder';
import type { ContactsSource } from '../sidebar/sidebarTypes';
import { remember_peer, type ProfilePeer } from './profilePeer';
import { confirm_remove_contact } from './removeContact';

type Props = {
  peer: ProfilePeer;
  contacts: ContactsSource;
  /** The open direct chat's peer, or null in a vault or a topic. */
  chatPeerId: string | null;
  onClose: () => void;
  /** The open chat's contact is gone: the pane leaves the chat. */
  onChatContactRemoved: () => void;
  notifyMessagesChanged: (key: ConversationKey) => void;
};

export function ConversationProfile({ peer, contacts, chatPeerId, onClose, onChatContactRemoved, notifyMessagesChanged }: Props) {
  const dispatch = useChatDispatch();
  const [hint, setHint] = useState<string | null>(null);
  const setError = (error: string | null) => dispatch({ type: 'set-error', error });
  const isContact = contacts.contacts.some((row) => row.user_id === peer.userId);
  const isInThatChat = peer.userId === chatPeerId;
  const addFriend = () => {
    const name = normalize_contact_name(peer.username);
    if (!name) {
      setError('Некорректное имя пользователя');
      return;
    }
    contacts.sendContactRequest(name);
    setHint('Запрос отправлен');
  };
  const removeContact = () => {
    if (!contacts.removeContact) return;
    confirm_remove_contact(peer.userId, peer.username, {
      removeContact: contacts.removeContact,
      notifyMessagesChanged,
      confirm: (text) => window.confirm(text),
      setError,
      onRemoved: () => {
        onClose();
        if (isInThatChat) onChatContactRemoved();
      },
    });
  };
  return (
    <PeerProfile
      peer={peer}
      isContact={isContact}
      canOpenChat
      isInThatChat={isInThatChat}
      isOnline={(contacts.presence[peer.userId] ?? 'offline') !== 'offline'}
      actionHint={hint}
      onClose={onClose}
      onAddFriend={addFriend}
      onRemoveContact={removeContact}
      onOpenChat={() => {
        remember_peer(peer);
        dispatch({ type: 'set-selected-conversation', conversation: { kind: 'dm', peerId: peer.userId } });
        onClose();
      }}
    />
  );
}
