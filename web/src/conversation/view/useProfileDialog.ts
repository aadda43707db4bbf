// Whose profile the view shows: the direct chat's peer from the header, a topic author from a
// bubble. Only people the user can know of open one (contacts, the topic's members); a direct
// chat's peer need not be a contact (a chat opened from a topic author's profile).
import { useState } from 'react';
import type { SidebarContact } from '../sidebar/sidebarTypes';
import type { TopicViewInfo } from '../sources';
import { profile_peer_of, type ProfilePeer } from './profilePeer';
import type { HeaderPeerView } from './useHeaderPeer';

type Inputs = {
  ownUserId: string;
  contacts: readonly SidebarContact[];
  members: TopicViewInfo['members'];
  /** The open direct chat's peer, or null in a vault or a topic. */
  peerId: string | null;
  header: HeaderPeerView;
};

export function useProfileDialog({ ownUserId, contacts, members, peerId, header }: Inputs) {
  const [userId, setUserId] = useState<string | null>(null);
  const openAuthorProfile = (authorId: string) => {
    if (authorId !== ownUserId && profile_peer_of(authorId, contacts, members)) setUserId(authorId);
  };
  const peer: ProfilePeer | null = userId
    ? (profile_peer_of(userId, contacts, members) ?? (userId === peerId ? { userId: peerId, username: header.username, avatar: header.avatar } : null))
    : null;
  return { peer, open: setUserId, openAuthorProfile, close: () => setUserId(null) };
}
