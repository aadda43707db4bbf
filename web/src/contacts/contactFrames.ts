// The contact and presence frames, as the frame router hands them over (required members checked).
import type { FrameHandlers } from '../realtime';
import { is_presence_status, read_contact, read_contacts, type Contact, type PresenceStatus } from './contactsState';

export type ContactFrameEnv = {
  replaceStoredContacts(contacts: Contact[]): Promise<void>;
  putContact(contact: Contact): Promise<void>;
  refreshContacts(): Promise<void>;
  mergeIncoming(requests: readonly unknown[]): void;
  removeIncoming(userId: string): void;
  setPresence(userId: string, status: PresenceStatus): void;
  notifyContactsChanged(): void;
  isWsLeader(): boolean;
  send(type: 'contacts.list', payload: Record<string, never>): void;
};

export function contact_frame_handlers(env: ContactFrameEnv): FrameHandlers {
  return {
    // The service confirms a request sent or accepted; the frames that follow carry the change.
    'contacts.request_ok': () => undefined,
    'contacts.accept_ok': () => undefined,
    'contacts.list': async (payload) => {
      // Only a list replaces the stored contacts: a frame without one must not wipe them.
      if (Array.isArray(payload.contacts)) await env.replaceStoredContacts(read_contacts(payload.contacts));
      await env.refreshContacts();
      if (Array.isArray(payload.incoming_contact_requests)) env.mergeIncoming(payload.incoming_contact_requests);
      env.notifyContactsChanged();
    },
    'contacts.request_notify': (payload) => env.mergeIncoming([payload]),
    'contacts.accepted': async (payload) => {
      const contact = read_contact(payload.contact);
      if (!contact) return;
      await env.putContact(contact);
      env.removeIncoming(contact.user_id);
      await env.refreshContacts();
      env.notifyContactsChanged();
    },
    'presence.update': (payload) => {
      if (!is_presence_status(payload.status)) return;
      env.setPresence(payload.user_id, payload.status);
      // The server writes `last_seen` when someone goes offline: ask for the fresh list.
      if (payload.status === 'offline' && env.isWsLeader()) env.send('contacts.list', {});
    },
  };
}
