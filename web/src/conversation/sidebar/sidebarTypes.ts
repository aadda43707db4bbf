// What the chats section and the conversation view need from contacts, presence, unread counts
// and personal pins, as the features that own them provide them.
import type { PresenceStatus } from '../display/timeLabels';
import type { AvatarPick } from '../core';

export type SidebarContact = {
  user_id: string;
  username: string;
  created_at?: string | number | null;
  avatar?: AvatarPick | null;
  /** Last seen, for the presence subtitle of an offline peer. */
  last_seen_at?: string | null;
};

export type IncomingRequest = { from_id: string; username: string };

/** The newest local message of a direct chat, as the chats section shows it. */
export type SidebarPreview = { plaintext: string; created_at: number; from_id: string };

export type ContactsSource = {
  contacts: readonly SidebarContact[];
  incomingRequests: readonly IncomingRequest[];
  presence: Readonly<Record<string, PresenceStatus>>;
  unreadCounts: Readonly<Record<string, number>>;
  /** Sends `contacts.request` for a normalised name. */
  sendContactRequest(username: string): void;
  acceptContactRequest(fromId: string): void;
  /** Removes the contact on the service and locally; throws with the text to show. */
  removeContact(userId: string): Promise<void>;
};

export type PinEntity = 'contact' | 'workspace' | 'vault';

export type PinsSource = {
  isPinned(entity: PinEntity, id: string): boolean;
  getPinnedAt(entity: PinEntity, id: string): number | null;
  togglePin(entity: PinEntity, id: string): Promise<void> | void;
};
