// The contacts, the contact requests waiting for an answer, presence and unread counts.
import type { ConversationKey, StoredContact } from '../messaging';

/** A contact as the server sends it, stored as received. */
export type Contact = StoredContact;

export type IncomingContactRequest = { from_id: string; username: string };

export const PRESENCE_STATUSES = ['online', 'typing', 'idle', 'offline'] as const;
export type PresenceStatus = (typeof PRESENCE_STATUSES)[number];

export type ContactsState = {
  contacts: Contact[];
  incoming: IncomingContactRequest[];
  /** The text of the add-contact field. */
  addUser: string;
  unreadCounts: ReadonlyMap<ConversationKey, number>;
  presenceByUserId: Readonly<Record<string, PresenceStatus>>;
};

export type ContactsAction =
  | { type: 'set-contacts'; contacts: Contact[] }
  | { type: 'set-incoming'; incoming: IncomingContactRequest[] }
  | { type: 'remove-incoming'; userId: string }
  /** The frame router's: requests from auth.ok, merged by `merge_incoming`. */
  | { type: 'merge-incoming'; requests: readonly unknown[] }
  | { type: 'set-add-user'; value: string }
  | { type: 'set-unread-counts'; counts: ReadonlyMap<ConversationKey, number> }
  | { type: 'set-presence'; userId: string; status: PresenceStatus }
  | { type: 'reset-presence' }
  | { type: 'reset' };

export function initial_contacts_state(): ContactsState {
  return { contacts: [], incoming: [], addUser: '', unreadCounts: new Map(), presenceByUserId: {} };
}

const collator = new Intl.Collator();

export function by_username<T extends { username: string }>(items: readonly T[]): T[] {
  return [...items].sort((a, b) => collator.compare(a.username, b.username));
}

export function contacts_reducer(state: ContactsState, action: ContactsAction): ContactsState {
  switch (action.type) {
    case 'set-contacts':
      return { ...state, contacts: action.contacts };
    case 'set-incoming':
      return { ...state, incoming: action.incoming };
    case 'merge-incoming':
      return { ...state, incoming: merge_incoming(state.incoming, action.requests) };
    case 'remove-incoming':
      return { ...state, incoming: state.incoming.filter((request) => request.from_id !== action.userId) };
    case 'set-add-user':
      return { ...state, addUser: action.value };
    case 'set-unread-counts':
      return { ...state, unreadCounts: action.counts };
    case 'set-presence':
      if (state.presenceByUserId[action.userId] === action.status) return state;
      return { ...state, presenceByUserId: { ...state.presenceByUserId, [action.userId]: action.status } };
    case 'reset-presence':
      return Object.keys(state.presenceByUserId).length === 0 ? state : { ...state, presenceByUserId: {} };
    case 'reset':
      return initial_contacts_state();
  }
}

export function is_presence_status(value: unknown): value is PresenceStatus {
  return typeof value === 'string' && (PRESENCE_STATUSES as readonly string[]).includes(value);
}

/** A request from the server, or nothing when it names no sender. */
export function read_incoming_request(value: unknown): IncomingContactRequest | null {
  if (typeof value !== 'object' || value === null) return null;
  const { from_id, username } = value as Record<string, unknown>;
  if (typeof from_id !== 'string' || from_id === '') return null;
  return { from_id, username: typeof username === 'string' ? username : '' };
}

/** One request per sender, a later one replacing an earlier; sorted by user name. */
export function merge_incoming(current: readonly IncomingContactRequest[], entries: readonly unknown[]): IncomingContactRequest[] {
  const bySender = new Map(current.map((request) => [request.from_id, request]));
  for (const entry of entries) {
    const request = read_incoming_request(entry);
    if (request) bySender.set(request.from_id, request);
  }
  return by_username([...bySender.values()]);
}

/** A contact record from the server, kept as received; one without a user id is no contact. */
export function read_contact(value: unknown): Contact | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  if (typeof record.user_id !== 'string' || record.user_id === '') return null;
  return { ...record, user_id: record.user_id, username: typeof record.username === 'string' ? record.username : '' };
}

export function read_contacts(values: readonly unknown[]): Contact[] {
  return values.map(read_contact).filter((contact): contact is Contact => contact !== null);
}

/** The sum of all counts; 0 when there are none. */
export function unread_total(counts: ReadonlyMap<ConversationKey, number>): number {
  let total = 0;
  for (const count of counts.values()) total += count;
  return total;
}
