// The app's provider tree with no screens: the session, the real-time channel and the chat
// services exactly as the app wires them, served by the local service from its own origin. The
// test drives `useChat` the way the conversation screens do and reads the state they draw.
import { createRoot } from 'react-dom/client';
import { RootProviders } from '../../../src/app/testing/appProviders';
import { save_identity_row, useChat, useChatDispatch, type ChatAction, type ChatContextValue } from '../../../src/messaging';
import { useRealtime } from '../../../src/realtime';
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

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <RootProviders>
      <Probe />
    </RootProviders>,
  );
}
