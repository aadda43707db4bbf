// The contacts' part of the real-time channel: the contact and presence frames, what the login
// frame carries, the change notices of this tab and the others, presence forgotten while the
// socket is down, and a fresh list when the page comes back into view.
import { useEffect, useMemo, useRef, type Dispatch } from 'react';
import { replace_all_contacts, put_contact } from '../messaging';
import {
  announce_contacts_changed,
  useChangeNotices,
  useFrameHandlers,
  useLoginSteps,
  useRealtime,
  type LoginSteps,
  type RealtimeContextValue,
} from '../realtime';
import { useAuth } from '../session/auth';
import { contact_frame_handlers } from './contactFrames';
import { read_contacts, type ContactsAction } from './contactsState';

const OWNER = 'contacts';

/** The page coming back into view asks for the list at most this often. */
export const VISIBILITY_CONTACTS_MIN_GAP_MS = 60_000;

export type ContactsCalls = {
  dispatch: Dispatch<ContactsAction>;
  refreshContacts(): Promise<void>;
  refreshUnreadCounts(): Promise<void>;
  /** Both refreshes, failures logged. */
  refreshBoth(): void;
};

const logged = (what: string) => (error: unknown) => console.error(`${what} failed`, error);

function useContactFrames(calls: ContactsCalls, live: { current: RealtimeContextValue }): void {
  const handlers = useMemo(
    () =>
      contact_frame_handlers({
        replaceStoredContacts: replace_all_contacts,
        putContact: put_contact,
        refreshContacts: calls.refreshContacts,
        mergeIncoming: (requests) => calls.dispatch({ type: 'merge-incoming', requests }),
        removeIncoming: (userId) => calls.dispatch({ type: 'remove-incoming', userId }),
        setPresence: (userId, status) => calls.dispatch({ type: 'set-presence', userId, status }),
        notifyContactsChanged: announce_contacts_changed,
        isWsLeader: () => live.current.isWsLeaderRef.current,
        send: (type, payload) => void live.current.sendRealtimeCommand(type, payload),
      }),
    [calls, live],
  );
  useFrameHandlers(OWNER, handlers);
}

function useLoginContacts(calls: ContactsCalls): void {
  const steps = useMemo<LoginSteps>(
    () => ({
      store: async (payload) => {
        // Only a list replaces the stored contacts: a frame without one must not wipe them.
        if (Array.isArray(payload.contacts)) {
          await replace_all_contacts(read_contacts(payload.contacts));
          void calls.refreshContacts().catch(logged('contacts refresh'));
          void calls.refreshUnreadCounts().catch(logged('unread count'));
        }
        if (Array.isArray(payload.incoming_contact_requests)) calls.dispatch({ type: 'merge-incoming', requests: payload.incoming_contact_requests });
      },
      ready: announce_contacts_changed,
    }),
    [calls],
  );
  useLoginSteps(OWNER, steps);
}

/** Presence is only known while the socket is open. */
function usePresenceReset(conn: string, dispatch: Dispatch<ContactsAction>): void {
  const previous = useRef(conn);
  useEffect(() => {
    if (previous.current === 'open' && conn !== 'open') dispatch({ type: 'reset-presence' });
    previous.current = conn;
  }, [conn, dispatch]);
}

/** Someone may have come online or changed their name while the page was hidden. */
function useListOnVisible(live: { current: RealtimeContextValue }): void {
  const { sodiumReady } = useAuth();
  const isReady = useRef(sodiumReady);
  isReady.current = sodiumReady;
  useEffect(() => {
    let lastRequest = 0;
    const onVisible = () => {
      if (document.visibilityState !== 'visible') return;
      const realtime = live.current;
      if (!isReady.current || !realtime.isWsLeaderRef.current || realtime.conn !== 'open' || !realtime.socketLoggedIn) return;
      const now = Date.now();
      if (now - lastRequest < VISIBILITY_CONTACTS_MIN_GAP_MS) return;
      lastRequest = now;
      realtime.sendRealtimeCommand('contacts.list', {});
    };
    document.addEventListener('visibilitychange', onVisible);
    return () => document.removeEventListener('visibilitychange', onVisible);
  }, [live]);
}

export function useContactsChannel(calls: ContactsCalls): void {
  const realtime = useRealtime();
  const live = useRef(realtime);
  live.current = realtime;
  useContactFrames(calls, live);
  useLoginContacts(calls);
  useChangeNotices((notice) => {
    if (notice.type === 'messages-changed') void calls.refreshUnreadCounts().catch(() => undefined);
    else calls.refreshBoth();
  });
  usePresenceReset(realtime.conn, calls.dispatch);
  useListOnVisible(live);
}
