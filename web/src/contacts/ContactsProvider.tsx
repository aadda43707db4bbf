// The contacts provider: stands inside authentication and outside the real-time channel. It keeps
// the contact list (stored per user), incoming requests, presence (in memory) and the unread
// counts of direct chats (from the local store), and hands the unread total to the badges. The
// sounds and notifications of incoming messages need the contacts' names, so they live here too.
import { useCallback, useEffect, useMemo, useReducer, useRef, type Dispatch, type ReactNode } from 'react';
import {
  count_unread_by_conversation,
  get_active_user,
  is_no_active_user_error,
  list_contacts,
  put_contact,
  replace_all_contacts,
  type ConversationKey,
} from '../messaging';
import { broadcast_tab, installed_frame_router_deps, useRealtimeFeature, type RealtimeFeatureDeps, type RouterContactsAction } from '../realtime';
import { useAuth } from '../session/auth';
import { strict_context, useResetOnLogout } from '../shell';
import { contact_frame_handlers } from './contactFrames';
import { incoming_alerts, page_alerts_env } from './incomingAlerts';
import {
  by_username,
  contacts_reducer,
  initial_contacts_state,
  read_contacts,
  unread_total,
  type ContactsAction,
  type ContactsState,
} from './contactsState';
import { show_unread_total } from './unreadBadges';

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

export function notify_contacts_changed(): void {
  broadcast_tab({ type: 'contacts-changed' });
  broadcast_tab({ type: 'idb-changed', scope: 'contacts' });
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
  const ownUserName = useRef('');
  ownUserName.current = auth.identityRow?.username ?? '';
  useEffect(() => {
    if (auth.sodiumReady && userId !== null) refreshBoth();
  }, [auth.sodiumReady, userId, refreshBoth]);

  const realtimeDeps = useMemo<RealtimeFeatureDeps>(
    () => ({
      dispatchContacts: (action: RouterContactsAction) => dispatchContacts(action),
      refreshContacts: () => void refreshContacts().catch((error) => console.error('contacts refresh failed', error)),
      refreshUnreadCounts: () => void refreshUnreadCounts().catch((error) => console.error('unread count failed', error)),
      notifyContactsChanged: notify_contacts_changed,
      replaceStoredContacts: (contacts) => replace_all_contacts(read_contacts(contacts)),
      frameHandlers: contact_frame_handlers({
        replaceStoredContacts: replace_all_contacts,
        putContact: put_contact,
        refreshContacts,
        mergeIncoming: (requests) => dispatchContacts({ type: 'merge-incoming', requests }),
        removeIncoming: (userId) => dispatchContacts({ type: 'remove-incoming', userId }),
        setPresence: (userId, status) => dispatchContacts({ type: 'set-presence', userId, status }),
        notifyContactsChanged: notify_contacts_changed,
        isWsLeader: () => installed_frame_router_deps()?.isWsLeader() ?? false,
        send: (type, payload) => void installed_frame_router_deps()?.sendRealtimeCommand(type, payload),
      }),
      onTabNotice: (message) => {
        if (message.type === 'messages-changed') void refreshUnreadCounts().catch(() => undefined);
        else refreshBoth();
      },
      onMessagesChanged: () => void refreshUnreadCounts().catch(() => undefined),
      incomingAlerts: incoming_alerts(page_alerts_env(() => ownUserName.current)),
    }),
    [refreshBoth, refreshContacts, refreshUnreadCounts],
  );
  useRealtimeFeature(realtimeDeps);

  const value = useMemo<ContactsContextValue>(
    () => ({
      contactsState,
      dispatchContacts,
      refreshContacts,
      refreshUnreadCounts,
      notifyContactsChanged: notify_contacts_changed,
    }),
    [contactsState, refreshContacts, refreshUnreadCounts],
  );
  return <ContactsContext.Provider value={value}>{children}</ContactsContext.Provider>;
}
