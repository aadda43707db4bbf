// How the test page shows the providers: its own names and summaries over the shared list.
import { OAUTH_PROVIDERS, type OAuthProvider, type OAuthProviderId } from '../../session/auth/oauth';

export type TestProvider = OAuthProvider & { shownName: string; letter: string; summary: string };

const DISPLAY: Readonly<Record<OAuthProviderId, Pick<TestProvider, 'shownName' | 'letter' | 'summary'>>> = {
  google: { shownName: 'Google', letter: 'G', summary: 'OpenID Connect: code + PKCE, профиль из id_token и userinfo.' },
  yandex: { shownName: 'Яндекс', letter: 'Я', summary: 'Яндекс ID: code + PKCE, профиль из login:info и login:email.' },
};

export const TEST_PROVIDERS: readonly TestProvider[] = OAUTH_PROVIDERS.map((provider) => ({ ...provider, ...DISPLAY[provider.id] }));

export function find_test_provider(id: string): TestProvider | undefined {
  return TEST_PROVIDERS.find((provider) => provider.id === id);
}
