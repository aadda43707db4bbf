// Public face of the contacts feature: contacts, contact requests, presence and unread counts.
export { contactsFeature } from './feature';
export { ContactsProvider, useContacts, type ContactsContextValue } from './ContactsProvider';
export type { Contact, ContactsAction, ContactsState, IncomingContactRequest, PresenceStatus } from './contactsState';
export { merge_incoming, unread_total } from './contactsState';
export { remove_contact, service_contact_removal, type ContactRemovalEnv } from './removeContact';
