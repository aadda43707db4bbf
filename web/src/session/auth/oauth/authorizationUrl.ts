// The address the page is sent to at the provider: the authorization-code request with PKCE.
import type { OAuthProvider } from './providers';

export type AuthorizationRequest = {
  endpoint: string;
  clientId: string;
  redirectUri: string;
  state: string;
  codeChallenge: string;
};

export function authorization_url(provider: OAuthProvider, request: AuthorizationRequest): string {
  const url = new URL(request.endpoint);
  const params: Record<string, string> = {
    response_type: 'code',
    client_id: request.clientId,
    redirect_uri: request.redirectUri,
    scope: provider.scopes.join(' '),
    state: request.state,
    code_challenge: request.codeChallenge,
    code_challenge_method: 'S256',
    ...provider.extraParams,
  };
  for (const [key, value] of Object.entries(params)) url.searchParams.set(key, value);
  return url.href;
}
