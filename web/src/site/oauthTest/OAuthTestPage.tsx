import { useCallback, useEffect, useMemo, useReducer, useRef } from 'react';
import { initial_oauth_test_state, oauth_test_reducer, STAGE_LABEL, type OAuthTestResult } from './oauthTestState';
import { make_oauth_test_flow, type OAuthTestDeps } from './oauthTestFlow';
import { TEST_PROVIDERS } from './testProviders';

type Props = { deps: OAuthTestDeps };

const CHIPS = ['Authorization Code', 'PKCE S256', 'state check', 'Quen signup/login'];

const RECEIVED = '(получен)';
const NONE = '—';

function result_rows(result: OAuthTestResult): [string, string][] {
  const flag = (value: boolean) => (value ? RECEIVED : NONE);
  return [
    ['provider', result.provider],
    ['access_token', flag(result.hasAccessToken)],
    ['token_type', result.tokenType ?? NONE],
    ['expires_in', result.expiresIn === null ? NONE : String(result.expiresIn)],
    ['refresh_token', flag(result.hasRefreshToken)],
    ['id_token', flag(result.hasIdToken)],
    ['profile', result.profile === null ? NONE : JSON.stringify(result.profile, null, 2)],
    ['issued_at', result.issuedAt],
    ['quen_user_id', result.userId || NONE],
    ['quen_token', flag(result.hasServiceToken)],
  ];
}

export function OAuthTestPage({ deps }: Props) {
  const [state, dispatch] = useReducer(oauth_test_reducer, initial_oauth_test_state);
  const flow = useMemo(() => make_oauth_test_flow(deps, dispatch), [deps]);
  const isBusyRef = useRef(state.isBusy);
  isBusyRef.current = state.isBusy;

  const returned = useRef(false);
  useEffect(() => {
    // Once per page load, also under StrictMode's double effects: the pending record is read once.
    if (returned.current) return;
    returned.current = true;
    void flow.finish_return();
  }, [flow]);

  const handleStart = useCallback(
    (providerId: string) => {
      if (isBusyRef.current) return;
      void flow.start(providerId);
    },
    [flow],
  );

  const pillClass = ['oauth-test__pill', state.stage === 'signed_in' && 'oauth-test__pill--ok', state.stage === 'failed' && 'oauth-test__pill--failed']
    .filter(Boolean)
    .join(' ');

  return (
    <div className="oauth-test">
      <header className="oauth-test__bar">
        <img className="oauth-test__logo" src="/pelmar/pelmar_logo.svg" alt="Пелмар" />
        <span className="oauth-test__label">test · OAuth</span>
        <span className={pillClass} data-stage={state.stage}>
          {STAGE_LABEL[state.stage]}
        </span>
      </header>

      <main className="oauth-test__main">
        <section className="oauth-test__hero">
          <div className="oauth-test__intro">
            <p className="oauth-test__eyebrow">Тестовый вход через OAuth</p>
            <h1 className="oauth-test__title">
              Реальный OAuth на базе лендинга Пелмар
              <span className="oauth-test__accent">Google и Яндекс, Authorization Code + PKCE</span>
            </h1>
            <p className="oauth-test__text">
              Кнопка собирает authorization request с code_challenge и state, провайдер возвращает code на эту же страницу,
              сервис меняет его на токены и выполняет вход или регистрацию.
            </p>
            <ul className="oauth-test__chips">
              {CHIPS.map((chip) => (
                <li key={chip} className="oauth-test__chip">
                  {chip}
                </li>
              ))}
            </ul>
            <p className="oauth-test__note">Страница делает реальный signup/login в Quen и сохраняет JWT сессии.</p>
          </div>

          <aside className="oauth-test__panel">
            <h2 className="oauth-test__panel-title">Тест входа через OAuth</h2>
            <p className="oauth-test__text">Нажми провайдера — редирект на его экран согласия, затем вернёмся сюда и покажем результат.</p>
            {TEST_PROVIDERS.map((provider) => {
              const hasClientId = deps.clients[provider.id].clientId !== '';
              const isChosen = state.provider === provider.id;
              return (
                <button
                  key={provider.id}
                  type="button"
                  className={isChosen ? 'oauth-test__provider oauth-test__provider--chosen' : 'oauth-test__provider'}
                  aria-pressed={isChosen}
                  disabled={state.isBusy}
                  onClick={() => handleStart(provider.id)}
                >
                  <span className="oauth-test__provider-icon" aria-hidden="true">
                    {provider.letter}
                  </span>
                  <span className="oauth-test__provider-body">
                    <span className="oauth-test__provider-name">
                      Войти через {provider.shownName}
                      {hasClientId ? '' : ' · client_id не задан'}
                    </span>
                    <span className="oauth-test__provider-summary">{provider.summary}</span>
                  </span>
                </button>
              );
            })}
          </aside>
        </section>

        <section className="oauth-test__results">
          <p className="oauth-test__eyebrow">Результат OAuth сценария</p>
          <h2 className="oauth-test__results-title">Что происходит в тестовом потоке</h2>
          <div className="oauth-test__cards">
            <article className="oauth-test__card">
              <h3 className="oauth-test__card-title">Timeline</h3>
              {state.timeline.length === 0 ? (
                <p className="oauth-test__empty">Нажми на провайдера, чтобы запустить OAuth.</p>
              ) : (
                <ol className="oauth-test__timeline">
                  {state.timeline.map((line, index) => (
                    <li key={`${index}-${line}`}>{line}</li>
                  ))}
                </ol>
              )}
              {state.error ? (
                <p className="oauth-test__error" role="alert">
                  {state.error}
                </p>
              ) : null}
            </article>
            <article className="oauth-test__card">
              <h3 className="oauth-test__card-title">OAuth debug payload</h3>
              {state.result ? (
                <dl className="oauth-test__rows">
                  {result_rows(state.result).map(([name, value]) => (
                    <div key={name} className="oauth-test__row" data-field={name}>
                      <dt>{name}</dt>
                      <dd>{name === 'profile' && value !== NONE ? <pre>{value}</pre> : value}</dd>
                    </div>
                  ))}
                </dl>
              ) : (
                <p className="oauth-test__empty">После успешного входа здесь появятся поля токена и фрагмент профиля.</p>
              )}
            </article>
          </div>
        </section>
      </main>
    </div>
  );
}
