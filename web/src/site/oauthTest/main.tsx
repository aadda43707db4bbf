// Entry of the OAuth test page ("test.html"): the page over the running window, the service on
// this origin, and the session written where the application reads it.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { save_identity_row, setActiveUserId } from '../../messaging';
import { set_session_token } from '../../session';
import { make_pkce_values, oauth_clients } from '../../session/auth/oauth';
import { buildSettings } from '../../buildSettings';
import { OAuthTestPage } from './OAuthTestPage';
import type { OAuthTestDeps } from './oauthTestFlow';

const deps: OAuthTestDeps = {
  clients: oauth_clients(buildSettings, (path) => `${window.location.origin}${path}`),
  storage: () => window.sessionStorage,
  location: {
    current: () => new URL(window.location.href),
    replace: (address) => window.history.replaceState(null, '', address),
    navigate: (url) => window.location.assign(url),
  },
  fetch: (url, init) => fetch(url, init),
  makePkce: make_pkce_values,
  session: { setToken: set_session_token, setActiveUserId, saveIdentity: save_identity_row },
  now: () => new Date(),
  later: (run, ms) => void setTimeout(run, ms),
};

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <OAuthTestPage deps={deps} />
    </StrictMode>,
  );
}
