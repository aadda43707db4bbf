import { describe, expect, it } from 'vitest';
import { authorization_url } from './authorizationUrl';
import { address_without_oauth, provider_error_text } from './callbackAddress';
import { OAUTH_PROVIDERS, oauth_clients } from './providers';

const [google, yandex] = OAUTH_PROVIDERS;
const request = { clientId: 'cid', redirectUri: 'http://127.0.0.1:8787', state: 'S', codeChallenge: 'C' };

describe('authorization address', () => {
  it('carries the code request with PKCE and Google\'s extras', () => {
    const url = new URL(authorization_url(google, { ...request, endpoint: 'https://accounts.example/o/auth' }));
    expect(url.origin + url.pathname).toBe('https://accounts.example/o/auth');
    expect(Object.fromEntries(url.searchParams)).toEqual({
      response_type: 'code',
      client_id: 'cid',
      redirect_uri: 'http://127.0.0.1:8787',
      scope: 'openid email profile',
      state: 'S',
      code_challenge: 'C',
      code_challenge_method: 'S256',
      access_type: 'online',
      include_granted_scopes: 'true',
      prompt: 'select_account',
    });
  });

  it('keeps the endpoint\'s own query and adds Yandex\'s extra', () => {
    const url = new URL(authorization_url(yandex, { ...request, endpoint: 'https://oauth.example/authorize?tenant=1' }));
    expect(url.searchParams.get('tenant')).toBe('1');
    expect(url.searchParams.get('scope')).toBe('login:email login:info');
    expect(url.searchParams.get('force_confirm')).toBe('yes');
  });

  it('takes an endpoint given as a path on the service origin', () => {
    const clients = oauth_clients(
      {
        oauth_google_client_id: ' g ',
        oauth_yandex_client_id: '',
        oauth_google_authorize_url: '/__fake/oauth/google/authorize',
        oauth_yandex_authorize_url: 'https://oauth.example/authorize',
      },
      (path) => `http://127.0.0.1:9999${path}`,
    );
    expect(clients.google).toEqual({ clientId: 'g', authorizeUrl: 'http://127.0.0.1:9999/__fake/oauth/google/authorize' });
    expect(clients.yandex).toEqual({ clientId: '', authorizeUrl: 'https://oauth.example/authorize' });
  });
});

describe('callback address', () => {
  it('removes every OAuth parameter and keeps the path, the others and the fragment', () => {
    const url = new URL(
      'http://h/docs/page?code=C&state=S&keep=1&error=e&error_description=d&iss=i&scope=s&authuser=0&prompt=p&desktopOAuth=google&desktopHandoff=H&also=2#frag',
    );
    expect(address_without_oauth(url)).toBe('/docs/page?keep=1&also=2#frag');
    expect(address_without_oauth(new URL('http://h/?code=1'))).toBe('/');
  });

  it('joins a provider error and its description with a dash', () => {
    expect(provider_error_text('access_denied', 'Пользователь отказал')).toBe('Провайдер вернул ошибку: access_denied — Пользователь отказал');
    expect(provider_error_text('server_error', '')).toBe('Провайдер вернул ошибку: server_error');
  });
});
