// The contacts provider: stands inside the real-time channel and outside the chat state. It keeps
// the contact list (stored per user), incoming requests, presence (in memory) and the unread
// counts of direct chats (from the local store), and hands the unread total to the badges. The
// sounds and notifications of incoming messages need the contacts' names, so they live here too.
import { useCallback, useEffect, useMemo, useReducer, useRef, type Dispatch, type ReactNode } from 'react';
import { count_unread_by_conversation, get_active_user, is_no_active_user_error, list_contacts, type ConversationKey } from '../messaging';
import { announce_contacts_changed } from '../realtime';
import { useAuth } from '../session/auth';
import { strict_context, useResetOnLogout } from '../shell';
import { by_username, contacts_reducer, initial_contacts_state, read_contacts, unread_total, type ContactsAction, type ContactsState } from './contactsState';
import { show_unread_total } from './unreadBadges';
import { useContactsChannel, type ContactsCalls } from './useContactsChannel';

export type ContactsContextValue = {
  contactsState: ContactsState;
  dispatchContacts: Dispatch<ContactsAction>;
  refreshContacts(): Promise<void>;
  refreshUnreadCounts(): Promise<void>;
  notifyContactsChanged(): void;
};

const [ContactsContext, useContactsValue] = strict_context<ContactsContextValue>('useContacts outside ContactsProvider');

export const useContacts = useContactsValue;

/** Reads the signed-in user's store; without one (signed out, mid-switch) the answer is empty. */
async function read_active<T>(read: () => Promise<T>, empty: T): Promise<T> {
  if (get_active_user() === null) return empty;
  try {
    return await read();
  } catch (error) {
    if (is_no_active_user_error(error)) return empty;
    throw error;
  }
}

export function ContactsProvider({ children }: { children: ReactNode }) {
  const auth = useAuth();
  const [contactsState, dispatchContacts] = useReducer(contacts_reducer, undefined, initial_contacts_state);
  // Bumped by every reset: a read that started for the previous session must not land.
  const session = useRef(0);

  const refreshContacts = useCallback(async () => {
    const started = session.current;
    const stored = await read_active(list_contacts, []);
    if (started === session.current) dispatchContacts({ type: 'set-contacts', contacts: by_username(read_contacts(stored)) });
  }, []);

  const refreshUnreadCounts = useCallback(async () => {
    const started = session.current;
    const counts = await read_active<Map<ConversationKey, number>>(count_unread_by_conversation, new Map());
    if (started !== session.current) return;
    dispatchContacts({ type: 'set-unread-counts', counts });
    show_unread_total(unread_total(counts));
  }, []);

  const refreshBoth = useCallback(() => {
    void refreshContacts().catch((error) => console.error('contacts refresh failed', error));
    void refreshUnreadCounts().catch((error) => console.error('unread count failed', error));
  }, [refreshContacts, refreshUnreadCounts]);

  useResetOnLogout(() => {
    session.current += 1;
    dispatchContacts({ type: 'reset' });
    // No unread count outlives the session.
    show_unread_total(0);
  });

  const userId = auth.identityRow?.userId ?? null;
  useEffect(() => {
    if (auth.sodiumReady && userId !== null) refreshBoth();
  }, [auth.sodiumReady, userId, refreshBoth]);

  const calls = useMemo<ContactsCalls>(
    () => ({ dispatch: dispatchContacts, refreshContacts, refreshUnreadCounts, refreshBoth }),
    [refreshContacts, refreshUnreadCounts, refreshBoth],
  );
  useContactsChannel(calls);

  const value = useMemo<ContactsContextValue>(
    () => ({
      contactsState,
      dispatchContacts,
      refreshContacts,
      refreshUnreadCounts,
      notifyContactsChanged: announce_contacts_changed,
    }),
    [contactsState, refreshContacts, refreshUnreadCounts],
  );
  return <ContactsContext.Provider value={value}>{children}</ContactsContext.Provider>;
}
