// The app's provider tree with no screens: the session, the real-time channel and the chat
// services exactly as the app wires them, served by the local service from its own origin. The
// test drives `useChat` the way the conversation screens do and reads the state they draw.
import { createRoot } from 'react-dom/client';
import { RootProviders } from '../../../src/app/RootProviders';
import { useChat, useChatDispatch, type ChatAction, type ChatContextValue } from '../../../src/messaging';
import { replace_all_contacts } from '../../../src/messaging/contactsStore';
import { save_identity_row } from '../../../src/messaging/db';
import type { StoredContact } from '../../../src/messaging/types';
import { useRealtime } from '../../../src/realtime';
import { register_realtime_feature } from '../../../src/realtime/featureDeps';
import { useAuth, type AuthContextValue } from '../../../src/session/auth';

declare global {
  interface Window {
    chat?: ChatContextValue;
    chatDispatch?: (action: ChatAction) => void;
    auth?: AuthContextValue;
    socketState?: () => { conn: string; socketLoggedIn: boolean; isWsLeader: boolean };
    /** Gives the signed-in user's identity record a key pair, as a device that holds one has. */
    storeIdentityKeys?: (publicKeyEdB64: string, secretKeyEdB64: string) => Promise<void>;
  }
}

function Probe() {
  const auth = useAuth();
  const realtime = useRealtime();
  window.auth = auth;
  window.socketState = () => ({ conn: realtime.conn, socketLoggedIn: realtime.socketLoggedIn, isWsLeader: realtime.isWsLeader });
  window.storeIdentityKeys = async (publicKeyEdB64, secretKeyEdB64) => {
    if (auth.identityRow) await save_identity_row({ ...auth.identityRow, publicKeyEdB64, secretKeyEdB64 });
  };
  return auth.identityRow ? <ChatProbe /> : null;
}

function ChatProbe() {
  window.chat = useChat();
  window.chatDispatch = useChatDispatch();
  return null;
}

// The contacts feature keeps the login's contact list in the user's database; this page mounts
// no screens, so it keeps the list itself: sending needs the peer among the stored contacts.
register_realtime_feature({
  replaceStoredContacts: (contacts) =>
    replace_all_contacts(contacts.filter((c): c is StoredContact => typeof c === 'object' && c !== null && typeof (c as StoredContact).user_id === 'string')),
});

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <RootProviders>
      <Probe />
    </RootProviders>,
  );
}
