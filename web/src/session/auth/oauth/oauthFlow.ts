// Sign-in through an outside provider. In a browser: the authorization-code flow with PKCE,
// started from a button or from a desktop's hand-off link, and finished when the provider sends
// the page back with a code. In the desktop host: a server-side hand-off opened in the system
// browser, polled until the browser completes it.
//
// Every outside effect (requests, storage, the address, the clock) comes in through `deps`, so
// the whole flow runs in Vitest.
import type { OAuthDriver, OAuthHost } from '../authEnvironment';
import { error_text } from '../authRules';
import { authorization_url } from './authorizationUrl';
import { address_without_oauth, has_oauth_params, provider_error_text, read_provider_callback } from './callbackAddress';
import type { OAuthApi, OAuthSession } from './oauthApi';
import { OAUTH_TEXT, confirmation_code_text } from './oauthTexts';
import { save_oauth_pending, take_oauth_pending, type FlowStorage, type OAuthPending } from './pendingFlow';
import type { PkceValues } from './pkce';
import { OAUTH_PROVIDERS, find_oauth_provider, missing_client_id_text, type OAuthClients, type OAuthProvider } from './providers';

export const HANDOFF_POLL_MS = 1500;
/** How long the desktop polls when the hand-off's expiry does not parse. */
export const HANDOFF_FALLBACK_MS = 5 * 60_000;

export type OAuthFlowDeps = {
  api: OAuthApi;
  clients: OAuthClients;
  /** The tab's session storage; may throw where storage is off. */
  storage: () => FlowStorage;
  location: {
    current: () => URL;
    /** Rewrites the address in place (history). */
    replace: (address: string) => void;
    /** Leaves the page for `url`, replacing the current history entry. */
    navigate: (url: string) => void;
  };
  isDesktop: () => boolean;
  openExternal: (url: string) => Promise<void>;
  /** The service's web origin, where the desktop sends the browser. */
  webOrigin: () => string;
  makePkce: () => Promise<PkceValues>;
  handoffCode: (handoffId: string) => Promise<string>;
  trackGoal: (goal: string, params: Record<string, string>) => void;
  sleep: (ms: number) => Promise<void>;
  now: () => number;
};

function known_provider(id: string): OAuthProvider {
  const provider = find_oauth_provider(id);
  if (!provider) throw new Error(OAUTH_TEXT.unknownProvider);
  return provider;
}

export function make_oauth_flow(deps: OAuthFlowDeps) {
  const clean_address = () => deps.location.replace(address_without_oauth(deps.location.current()));

  function take_pending(): OAuthPending | null {
    try {
      return take_oauth_pending(deps.storage());
    } catch {
      return null;
    }
  }

  /** Sends the page to the provider; the callback comes back to the page's own origin. */
  async function start_oauth_redirect(providerId: string, legalAccepted: unknown, handoffId: string | null): Promise<void> {
    const provider = known_provider(providerId);
    const client = deps.clients[provider.id];
    if (!client.clientId) throw new Error(missing_client_id_text(provider));
    const redirectUri = deps.location.current().origin;
    const pkce = await deps.makePkce();
    save_oauth_pending(deps.storage(), {
      provider: provider.id,
      state: pkce.state,
      codeVerifier: pkce.codeVerifier,
      legalAccepted: legalAccepted ?? null,
      desktopHandoffId: handoffId || null,
    });
    deps.location.navigate(
      authorization_url(provider, {
        endpoint: client.authorizeUrl,
        clientId: client.clientId,
        redirectUri,
        state: pkce.state,
        codeChallenge: pkce.codeChallenge,
      }),
    );
  }

  /** The desktop side: open the hand-off in the system browser and wait for its session. */
  async function sign_in_through_browser(provider: OAuthProvider, host: OAuthHost): Promise<void> {
    host.resetBoot();
    host.setBoot('sodium', 'done', 'crypto keys not required');
    host.setBoot('vault', 'active', 'desktop oauth');
    const handoff = await deps.api.startHandoff();
    host.setMessage(confirmation_code_text(await deps.handoffCode(handoff.id)));
    const address = new URL('/', deps.webOrigin());
    address.searchParams.set('desktopOAuth', provider.id);
    address.searchParams.set('desktopHandoff', handoff.id);
    await deps.openExternal(address.href);

    const expires = Date.parse(handoff.expires_at);
    const deadline = Number.isFinite(expires) ? expires : deps.now() + HANDOFF_FALLBACK_MS;
    while (deps.now() < deadline) {
      await deps.sleep(HANDOFF_POLL_MS);
      const result = await deps.api.consumeHandoff(handoff.id, handoff.secret);
      if (result.status === 'pending') continue;
      host.setMessage('');
      await start_session(result.session, host);
      return;
    }
    throw new Error(OAUTH_TEXT.desktopTimedOut);
  }

  function start_session(session: OAuthSession, host: OAuthHost): Promise<void> {
    return host.establishSession({
      userId: session.user_id,
      username: session.username,
      email: session.email,
      token: session.access_token,
    });
  }

  /** The browser side of a hand-off: the session goes to the desktop only once the person agrees. */
  async function hand_to_desktop(handoffId: string, session: OAuthSession, host: OAuthHost): Promise<void> {
    const confirmed = await host.confirmHandoff(await deps.handoffCode(handoffId));
    if (!confirmed) return;
    await deps.api.completeHandoff(handoffId, session.access_token);
    host.setMessage(OAUTH_TEXT.handoffCompleted);
  }

  /** Finishes a provider callback: exchange, sign-up, the hand-off if any, then this page's session. */
  async function finish_callback(pending: OAuthPending, code: string, redirectUri: string, host: OAuthHost): Promise<void> {
    const provider = known_provider(pending.provider);
    host.setMessage('');
    host.setBusy(provider.id);
    host.resetBoot();
    host.setBoot('sodium', 'done', 'crypto keys not required');
    host.setBoot('vault', 'active', `oauth ${provider.name.toLowerCase()}`);
    try {
      const providerToken = await deps.api.exchange(provider.id, { code, code_verifier: pending.codeVerifier, redirect_uri: redirectUri });
      const session = await deps.api.signup(provider.id, providerToken, pending.legalAccepted);
      if (pending.desktopHandoffId) await hand_to_desktop(pending.desktopHandoffId, session, host);
      if (session.created) deps.trackGoal('signup-success', { method: provider.id });
      await start_session(session, host);
    } catch (error) {
      const text = error_text(error);
      host.setMessage(text);
      host.setBoot('vault', 'error', text);
      host.hideBoot();
    }
  }

  const driver: OAuthDriver = {
    providers: OAUTH_PROVIDERS.map(({ id, name }) => ({ id, name })),

    async submit(providerId, legalAccepted, host) {
      if (!deps.isDesktop()) {
        await start_oauth_redirect(providerId, legalAccepted, null);
        return;
      }
      await sign_in_through_browser(known_provider(providerId), host);
    },

    async resume(host) {
      const url = deps.location.current();
      const desktopProvider = find_oauth_provider(url.searchParams.get('desktopOAuth'));
      const handoffId = url.searchParams.get('desktopHandoff') ?? '';
      if (desktopProvider && handoffId) {
        host.setMessage(OAUTH_TEXT.openingInBrowser);
        try {
          await start_oauth_redirect(desktopProvider.id, null, handoffId);
        } catch (error) {
          host.setMessage(error_text(error));
          clean_address();
        }
        return;
      }

      const callback = read_provider_callback(url);
      if (!callback.code && !callback.error) {
        if (has_oauth_params(url)) clean_address();
        return;
      }
      const pending = take_pending();
      let problem: string | null = null;
      if (callback.error) problem = provider_error_text(callback.error, callback.errorDescription);
      else if (!pending) problem = OAUTH_TEXT.lostSession;
      else if (callback.state !== pending.state) problem = OAUTH_TEXT.stateMismatch;
      else if (!callback.code) problem = OAUTH_TEXT.callbackFailed;
      if (problem !== null || !pending) {
        host.setMessage(problem ?? OAUTH_TEXT.callbackFailed);
        host.setBusy(null);
        clean_address();
        return;
      }
      try {
        await finish_callback(pending, callback.code, url.origin, host);
      } finally {
        host.setBusy(null);
        clean_address();
      }
    },
  };

  return { driver, start_oauth_redirect };
}
