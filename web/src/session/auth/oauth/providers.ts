// The outside sign-in providers, in the order the screens list them, and where the build
// settings put each provider's client id and authorization endpoint.
import type { BuildSettings } from '../../../../buildSettings';

export type OAuthProviderId = 'google' | 'yandex';

export type OAuthProvider = Readonly<{
  id: OAuthProviderId;
  name: string;
  scopes: readonly string[];
  /** Parameters the provider's authorization endpoint takes besides the standard ones. */
  extraParams: Readonly<Record<string, string>>;
}>;

export const OAUTH_PROVIDERS: readonly OAuthProvider[] = [
  {
    id: 'google',
    name: 'Google',
    scopes: ['openid', 'email', 'profile'],
    extraParams: { access_type: 'online', include_granted_scopes: 'true', prompt: 'select_account' },
  },
  {
    id: 'yandex',
    name: 'Yandex',
    scopes: ['login:email', 'login:info'],
    extraParams: { force_confirm: 'yes' },
  },
];

export function find_oauth_provider(id: unknown): OAuthProvider | undefined {
  return OAUTH_PROVIDERS.find((provider) => provider.id === id);
}

export type OAuthClient = { clientId: string; authorizeUrl: string };
export type OAuthClients = Readonly<Record<OAuthProviderId, OAuthClient>>;

type ClientSettings = Pick<
  BuildSettings,
  'oauth_google_client_id' | 'oauth_yandex_client_id' | 'oauth_google_authorize_url' | 'oauth_yandex_authorize_url'
>;

/** The setting that holds a provider's client id, named in the error when it is empty. */
export function client_id_setting(provider: OAuthProviderId): keyof ClientSettings {
  return provider === 'google' ? 'oauth_google_client_id' : 'oauth_yandex_client_id';
}

/**
 * Client ids and endpoints from the build settings. An endpoint given as a path lies on the
 * service's own origin (the local stand-in's fake provider), resolved by `on_service_origin`.
 */
export function oauth_clients(settings: ClientSettings, on_service_origin: (path: string) => string): OAuthClients {
  const endpoint = (value: string) => (value.startsWith('/') ? on_service_origin(value) : value);
  return {
    google: { clientId: settings.oauth_google_client_id.trim(), authorizeUrl: endpoint(settings.oauth_google_authorize_url) },
    yandex: { clientId: settings.oauth_yandex_client_id.trim(), authorizeUrl: endpoint(settings.oauth_yandex_authorize_url) },
  };
}

export function missing_client_id_text(provider: OAuthProvider): string {
  return `Не задан client id провайдера ${provider.name}: настройка сборки ${client_id_setting(provider.id)} пуста.`;
}
