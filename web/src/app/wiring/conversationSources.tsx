// What the chat screens read about the session, contacts and pins, joined from the features that
// own those facts. Contacts come from the user's local store, which the contacts frames keep up
// to date; the requests go out over the socket as the sidebar's layout sends them.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { ConversationSourcesProvider, type ConversationSources, type SidebarContact } from '../../conversation';
import { list_contacts } from '../../messaging';
import { on_tab_message, useRealtime } from '../../realtime';
import { useAuth } from '../../session/auth';

function as_sidebar_contact(row: { user_id: string; username: string; [field: string]: unknown }): SidebarContact {
  const createdAt = row.created_at;
  return {
    user_id: row.user_id,
    username: row.username,
    created_at: typeof createdAt === 'string' || typeof createdAt === 'number' ? createdAt : null,
    last_seen_at: typeof row.last_seen_at === 'string' ? row.last_seen_at : null,
  };
}

function useStoredContacts(userId: string | null): SidebarContact[] {
  const [contacts, setContacts] = useState<SidebarContact[]>([]);
  useEffect(() => {
    if (!userId) {
      setContacts([]);
      return;
    }
    let isCancelled = false;
    const load = () =>
      list_contacts().then(
        (rows) => {
          if (!isCancelled) setContacts(rows.filter((row) => typeof row.user_id === 'string' && typeof row.username === 'string').map(as_sidebar_contact));
        },
        () => undefined,
      );
    void load();
    const stop = on_tab_message((message) => {
      if (message.type === 'contacts-changed') void load();
    });
    return () => {
      isCancelled = true;
      stop();
    };
  }, [userId]);
  return contacts;
}

export function AppConversationSources({ children }: { children: ReactNode }) {
  const { identityRow } = useAuth();
  const realtime = useRealtime();
  const userId = identityRow?.userId ?? null;
  const contacts = useStoredContacts(userId);
  const send = realtime.sendRealtimeCommand;
  const sources = useMemo<ConversationSources>(
    () => ({
      session: {
        userId: userId ?? '',
        username: identityRow?.username ?? '',
        isOnline: realtime.socketLoggedIn,
        sendPresence: (status) => void send('presence.update', { status }),
      },
      contacts: {
        contacts,
        incomingRequests: [],
        presence: {},
        unreadCounts: {},
        sendContactRequest: (username) => void send('contacts.request', { username }),
        acceptContactRequest: (fromId) => void send('contacts.accept', { from_id: fromId }),
      },
      pins: null,
    }),
    [userId, identityRow?.username, realtime.socketLoggedIn, send, contacts],
  );
  return <ConversationSourcesProvider sources={sources}>{children}</ConversationSourcesProvider>;
}
