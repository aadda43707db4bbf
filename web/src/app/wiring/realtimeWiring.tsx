// The real-time channel bound to the app: it runs while the signed-in identity is loaded and a
// token is stored, and its login answers with that identity's keys, signed by the messaging
// core's crypto.
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { sign_detached } from '../../messaging';
import { RealtimeProvider, useRealtime, type RealtimeLogin, type RealtimeProviderProps } from '../../realtime';
import { get_session_token, normalize_avatar_urls, on_session_unauthorized } from '../../session';
import { useAuth, type AuthContextValue } from '../../session/auth';
import { after_update_load } from '../../shell';
import { useClientPlatformReport } from './platformReport';

function has_token(): boolean {
  try {
    return get_session_token() !== null;
  } catch {
    return false;
  }
}

/** Whether a token is stored; rechecked when the identity changes and when the server rejects it. */
function useTokenPresence(identityKey: unknown): boolean {
  const [present, setPresent] = useState(has_token);
  useEffect(() => {
    setPresent(has_token());
  }, [identityKey]);
  useEffect(() => {
    const recheck = () => setPresent(has_token());
    const stopUnauthorized = on_session_unauthorized(recheck);
    // Another tab signing in or out changes the shared storage.
    window.addEventListener('storage', recheck);
    return () => {
      stopUnauthorized();
      window.removeEventListener('storage', recheck);
    };
  }, []);
  return present;
}

/** The login's view of the authentication state, read when the login runs. */
function useLogin(auth: AuthContextValue): RealtimeLogin {
  const live = useRef(auth);
  live.current = auth;
  return useMemo<RealtimeLogin>(
    () => ({
      keys: () => {
        const keys = live.current.keysRef.current;
        return keys ? { userId: keys.userId, edPublicKey: keys.publicKeyEd, edSecretKey: keys.secretKeyEd, xPublicKey: keys.publicKeyX } : null;
      },
      identity: () => {
        const row = live.current.identityRowRef.current;
        return row ? { userId: row.userId } : null;
      },
      signDetached: sign_detached,
      setMyAvatarUrls: (avatar, avatarUrl) => live.current.setMyAvatarUrls(normalize_avatar_urls(avatar, avatarUrl)),
      setBoot: (item, status, detail) => live.current.setBoot(item, status, detail),
      hideBoot: () => live.current.hideBoot(),
    }),
    [],
  );
}

/** The platform report once per authentication of the socket; draws nothing. */
function PlatformReport() {
  const { identityRow } = useAuth();
  const { socketLoggedIn } = useRealtime();
  useClientPlatformReport(identityRow?.userId ?? null, socketLoggedIn);
  return null;
}

/** The channel runs exactly while an identity record is loaded and a token is stored. */
export function AppRealtimeProvider({
  children,
  environment,
}: {
  children: ReactNode;
  /** For tests: the socket, election and tab channel to use instead of the page's own. */
  environment?: RealtimeProviderProps['environment'];
}) {
  const auth = useAuth();
  const tokenPresent = useTokenPresence(auth.identityRow);
  const login = useLogin(auth);
  return (
    <RealtimeProvider
      isSessionActive={auth.identityRow !== null && tokenPresent}
      login={login}
      wasReloadedByUpdate={() => after_update_load.get()}
      environment={environment}
    >
      <PlatformReport />
      {children}
    </RealtimeProvider>
  );
}
