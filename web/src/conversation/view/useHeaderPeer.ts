// Who the header of a direct chat shows: the contact's row, a fixed system user, the peer a
// profile opened the chat with, or "…".
import { useEffect, useState } from 'react';
import { is_ai_bot, is_system_user, user_display_name, user_handle_label, type AvatarPick } from '../core';
import { presence_label, type PresenceStatus } from '../display/timeLabels';
import type { ContactsSource } from '../sidebar/sidebarTypes';
import type { HeaderPeer } from './ConversationHeader';
import { remembered_peer } from './profilePeer';

const SUBTITLE_REFRESH_MS = 30_000;

/** `displayName` is the name without the "@" that bubbles and quotes put in front themselves. */
export type HeaderPeerView = HeaderPeer & { username: string; displayName: string; avatar: AvatarPick | null };

const NO_PEER: HeaderPeerView = { userId: '', label: '…', username: '', displayName: '…', avatar: null, presence: 'offline', subtitle: '', isBot: false };

export function useHeaderPeer(peerId: string | null, contacts: ContactsSource): HeaderPeerView {
  const contact = peerId ? contacts.contacts.find((row) => row.user_id === peerId) : undefined;
  const presence: PresenceStatus = (peerId && contacts.presence[peerId]) || 'offline';
  const lastSeen = contact?.last_seen_at ?? null;
  // "был(а) N минут назад" ages while the header is open.
  const [, setTick] = useState(0);
  useEffect(() => {
    if (presence !== 'offline' || !lastSeen) return;
    const timer = setInterval(() => setTick((n) => n + 1), SUBTITLE_REFRESH_MS);
    return () => clearInterval(timer);
  }, [presence, lastSeen]);

  if (!peerId) return NO_PEER;
  const isBot = is_ai_bot(peerId);
  const known = contact ? { username: contact.username, avatar: contact.avatar ?? null } : remembered_peer(peerId);
  const username = known?.username ?? '';
  const isNamed = !!known || is_system_user(peerId);
  const label = isNamed ? user_handle_label(peerId, username) : '…';
  const subtitle = isBot ? 'Был(а) всегда' : presence_label(presence, lastSeen);
  const displayName = isNamed ? user_display_name(peerId, username) : '…';
  return { userId: peerId, label, username, displayName, avatar: known?.avatar ?? null, presence, subtitle, isBot };
}
