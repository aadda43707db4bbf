// Whose profile a click may open, and the peers a profile opened a direct chat with. Such a peer
// need not be a contact yet, so the chat's header would have no name for it without this memory.
import type { AvatarPick } from '../core';
import type { ProfilePeer } from '../profile/PeerProfile';
import type { SidebarContact } from '../sidebar/sidebarTypes';

export type { ProfilePeer };

type Member = { userId: string; username: string; avatar: AvatarPick | null };

/** A contact, else a member of the open topic's workspace; anyone else has no profile to show. */
export function profile_peer_of(userId: string, contacts: readonly SidebarContact[], members: readonly Member[]): ProfilePeer | null {
  const contact = contacts.find((row) => row.user_id === userId);
  if (contact) return { userId, username: contact.username, avatar: contact.avatar ?? null };
  const member = members.find((row) => row.userId === userId);
  return member ? { userId, username: member.username, avatar: member.avatar } : null;
}

// For the page's life: a chat opened from a profile keeps its header when the user comes back.
const remembered = new Map<string, ProfilePeer>();

export function remember_peer(peer: ProfilePeer): void {
  remembered.set(peer.userId, peer);
}

export function remembered_peer(userId: string): ProfilePeer | null {
  return remembered.get(userId) ?? null;
}
