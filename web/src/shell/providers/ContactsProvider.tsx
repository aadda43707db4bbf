// Contacts, requests, presence and unread counts.
// Its contract is fixed here so the provider tree is whole; the owning module supplies the body.
import { useMemo, type ReactNode } from 'react';
import { strict_context } from './strictContext';
import { useResetOnLogout } from './useResetOnLogout';

export type ContactsContextValue = {
  /** Stored contacts of the signed-in user (empty while signed out). */
  contacts: readonly { id: string; username: string }[];
  /** Unread messages over every conversation. */
  unreadTotal: number;
};

const [ContactsContext, useContactsValue] = strict_context<ContactsContextValue>('useContacts outside ContactsProvider');

export function ContactsProvider({ children }: { children: ReactNode }) {
  useResetOnLogout(() => undefined);
  const value = useMemo<ContactsContextValue>(() => ({ contacts: [], unreadTotal: 0 }), []);
  return <ContactsContext.Provider value={value}>{children}</ContactsContext.Provider>;
}

export const useContacts = useContactsValue;
