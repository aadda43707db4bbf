// What the contacts ask of the workspaces, and the hooks they offer the messaging core and the
// chat screens.
import { useCallback, useMemo, useRef } from 'react';
import type { IncomingAlerts } from '../messaging';
import { useRealtime } from '../realtime';
import { useAuth } from '../session/auth';
import { useFeaturePorts, type FeaturePorts } from '../shell';
import { useContacts } from './ContactsProvider';
import type { Contact } from './contactsState';
import { incoming_alerts, page_alerts_env, type TopicNotifyMode } from './incomingAlerts';
import { remove_contact, service_contact_removal } from './removeContact';

declare module '../shell/featurePorts' {
  interface FeaturePorts {
    /** The mode that decides whether a topic's new message notifies, the local choice included. */
    topicNotifyMode(workspaceId: string, topicId: string): TopicNotifyMode;
  }
}

/** The sounds and notifications of incoming messages, naming senders by the stored contacts. */
export function useIncomingAlerts(): IncomingAlerts {
  const { identityRow } = useAuth();
  const { topicNotifyMode } = useFeaturePorts();
  const ownUserName = useRef('');
  ownUserName.current = identityRow?.username ?? '';
  return useMemo(() => incoming_alerts(page_alerts_env(() => ownUserName.current, topicNotifyMode)), [topicNotifyMode]);
}

export function useUnreadCountsRefresh(): () => void {
  const { refreshUnreadCounts } = useContacts();
  return useCallback(() => void refreshUnreadCounts().catch((error) => console.error('unread count failed', error)), [refreshUnreadCounts]);
}

type ContactsSource = ReturnType<FeaturePorts['useContactsSource']>;

function as_sidebar_contact(row: Contact): ContactsSource['contacts'][number] {
  const createdAt = row.created_at;
  return {
    user_id: row.user_id,
    username: row.username,
    created_at: typeof createdAt === 'string' || typeof createdAt === 'number' ? createdAt : null,
    // The service sends it as `last_seen`.
    last_seen_at: typeof row.last_seen === 'string' ? row.last_seen : null,
  };
}

/** The contacts as the chat screens show them; requests go out over the socket. */
export function useContactsSource(): ContactsSource {
  const { sendRealtimeCommand: send } = useRealtime();
  const { contactsState, notifyContactsChanged, refreshContacts } = useContacts();
  const removeContact = useCallback(
    (contactId: string) => remove_contact(contactId, service_contact_removal(notifyContactsChanged, refreshContacts)),
    [notifyContactsChanged, refreshContacts],
  );
  const contacts = useMemo(() => contactsState.contacts.map(as_sidebar_contact), [contactsState.contacts]);
  const unreadCounts = useMemo(() => Object.fromEntries(contactsState.unreadCounts), [contactsState.unreadCounts]);
  return useMemo(
    () => ({
      contacts,
      incomingRequests: contactsState.incoming,
      presence: contactsState.presenceByUserId,
      unreadCounts,
      sendContactRequest: (username) => void send('contacts.request', { username }),
      acceptContactRequest: (fromId) => void send('contacts.accept', { from_id: fromId }),
      removeContact,
    }),
    [contacts, contactsState.incoming, contactsState.presenceByUserId, unreadCounts, send, removeContact],
  );
}
