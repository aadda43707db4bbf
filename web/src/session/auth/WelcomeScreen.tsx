import { useCallback, useEffect, useReducer, useRef, useState, type FormEvent, type ReactNode } from 'react';
import { LogoMark, open_own_link_through_host } from '../../shell';
import { useAuth } from './authContext';
import type { OAuthProviderInfo } from './authEnvironment';
import { message_block, suggest_username } from './authRules';
import { EMPTY_SIGN_IN_FIELDS, sign_in_form_reducer, type SignInField, type SignInFields } from './signInForm';
import './WelcomeScreen.css';

/** The typed fields and how to change one. */
type FormProps = { form: SignInFields; onField: (field: SignInField, value: string) => void };

type Props = {
  /** Whether the page runs inside the desktop host (the OAuth buttons then say "в браузере"). */
  isDesktop: boolean;
};

const TAG_LINE = '// единый аккаунт // email, google, yandex // trusted relay';
const SAMPLE_USERNAME = 'neo_relay';

function provider_display_name(provider: OAuthProviderInfo): string {
  return provider.id === 'yandex' ? 'Яндекс ID' : provider.name;
}

function oauth_label(provider: OAuthProviderInfo, busy: string | null, isDesktop: boolean): string {
  const name = provider_display_name(provider);
  if (busy === provider.id) return `Открываем ${name}…`;
  return isDesktop ? `Открыть ${name} в браузере` : `Продолжить через ${name}`;
}

function LegalHint() {
  const link = (href: string, text: string) => (
    <a href={href} target="_blank" rel="noreferrer noopener" onClick={open_own_link_through_host}>
      {text}
    </a>
  );
  return (
    <p className="welcome-card__legal">
      Продолжая, вы подтверждаете, что вам исполнилось 18 лет, и соглашаетесь с {link('/terms', 'Пользовательским соглашением')},{' '}
      {link('/privacy', 'Политикой обработки ПДн')}, {link('/aup', 'Правилами допустимого использования')} и даёте{' '}
      {link('/privacy-consent', 'согласие на обработку ПДн')}.
    </p>
  );
}

function PasswordSwitch({ isShown, onToggle }: { isShown: boolean; onToggle: () => void }) {
  const label = isShown ? 'Скрыть пароль' : 'Показать пароль';
  return (
    <button type="button" className="welcome-field__toggle" tabIndex={-1} aria-label={label} title={label} onClick={onToggle}>
      {isShown ? '◉' : '◎'}
    </button>
  );
}

type FieldProps = {
  label: string;
  value: string;
  onChange: (value: string) => void;
  type?: string;
  name: string;
  autoComplete?: string;
  placeholder?: string;
  maxLength?: number;
  after?: ReactNode;
};

function Field({ label, value, onChange, type = 'text', name, autoComplete, placeholder, maxLength, after }: FieldProps) {
  return (
    <label className="welcome-field">
      <span className="welcome-field__label">{label}</span>
      <span className="welcome-field__row">
        <input
          className={after ? 'welcome-field__input welcome-field__input--with-toggle' : 'welcome-field__input'}
          name={name}
          type={type}
          value={value}
          autoComplete={autoComplete}
          placeholder={placeholder}
          maxLength={maxLength}
          spellCheck={false}
          onChange={(event) => onChange(event.target.value)}
        />
        {after}
      </span>
    </label>
  );
}

function MessageBlock() {
  const { bootError, emailVerificationPendingEmail } = useAuth();
  const block = message_block(bootError, emailVerificationPendingEmail);
  if (!block) return null;
  if (block.kind === 'error') {
    return (
      <div className="welcome-message welcome-message--error" role="alert">
        {block.text}
      </div>
    );
  }
  if (block.kind === 'status') {
    return (
      <div className="welcome-message welcome-message--status" role="status">
        {block.text}
      </div>
    );
  }
  return (
    <div className={`welcome-message welcome-message--${block.kind}`} role="status">
      <strong className="welcome-message__title">{block.title}</strong>
      <span className="welcome-message__text">{block.text}</span>
    </div>
  );
}

function OAuthButtons({ isDesktop }: { isDesktop: boolean }) {
  const { oauthProviders, oauthBusyProvider, submitOAuth } = useAuth();
  if (oauthProviders.length === 0) return null;
  return (
    <>
      <div className="welcome-oauth">
        {oauthProviders.map((provider) => (
          <button
            key={provider.id}
            type="button"
            className="welcome-btn welcome-btn--secondary welcome-oauth__button"
            disabled={oauthBusyProvider !== null}
            onClick={() => void submitOAuth(provider.id)}
          >
            {oauth_label(provider, oauthBusyProvider, isDesktop)}
          </button>
        ))}
      </div>
      <div className="welcome-divider">или</div>
    </>
  );
}

function ResendButton({ form }: { form: SignInFields }) {
  const { emailVerificationPendingEmail, resendEmailVerification, oauthBusyProvider } = useAuth();
  if (!emailVerificationPendingEmail) return null;
  return (
    <button
      type="button"
      className="welcome-btn welcome-btn--secondary welcome-btn--quiet"
      disabled={oauthBusyProvider !== null}
      onClick={() => void resendEmailVerification(form)}
    >
      Отправить письмо снова
    </button>
  );
}

function LoginFields({ form, onField }: FormProps) {
  const auth = useAuth();
  const [isShown, setShown] = useState(false);
  return (
    <>
      <Field
        label="Email"
        name="email"
        type="email"
        autoComplete="username"
        value={form.loginEmail}
        onChange={(value) => onField('loginEmail', value)}
      />
      <Field
        label="Пароль"
        name="password"
        type={isShown ? 'text' : 'password'}
        autoComplete="current-password"
        value={form.loginPassword}
        onChange={(value) => onField('loginPassword', value)}
        after={<PasswordSwitch isShown={isShown} onToggle={() => setShown((v) => !v)} />}
      />
      <button type="submit" className="welcome-btn welcome-btn--primary" disabled={auth.oauthBusyProvider !== null}>
        Войти
      </button>
      <button
        type="button"
        className="welcome-btn welcome-btn--secondary welcome-btn--quiet"
        disabled={auth.oauthBusyProvider !== null}
        onClick={() => void auth.requestPasswordReset(form)}
      >
        Забыли пароль?
      </button>
    </>
  );
}

/**
 * Replaces the user name with a suggestion when the registration e-mail changes, but only while
 * the field is empty or still holds the previous suggestion: a name the user typed stays.
 */
function useUsernameSuggestion({ form, onField }: FormProps) {
  const { bootError } = useAuth();
  const { regEmail, regUsername } = form;
  const setRegUsername = useCallback((value: string) => onField('regUsername', value), [onField]);
  const lastSuggestion = useRef<string | null>(null);
  const [bump, setBump] = useState(0);
  const usernameRef = useRef(regUsername);
  usernameRef.current = regUsername;

  useEffect(() => {
    if (bootError === 'USERNAME_TAKEN') setBump((n) => n + 1);
  }, [bootError]);

  useEffect(() => {
    if (!regEmail.trim()) return;
    const current = usernameRef.current;
    if (current && current !== lastSuggestion.current) return;
    const next = suggest_username(regEmail);
    lastSuggestion.current = next;
    setRegUsername(next);
  }, [regEmail, setRegUsername]);

  useEffect(() => {
    if (bump === 0 || !regEmail.trim()) return;
    const next = suggest_username(regEmail);
    lastSuggestion.current = next;
    setRegUsername(next);
    // Only a new "taken" answer re-suggests; e-mail edits go through the effect above.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [bump]);
}

function RegisterFields({ form, onField }: FormProps) {
  const auth = useAuth();
  const [isShown, setShown] = useState(false);
  useUsernameSuggestion({ form, onField });
  const passwordType = isShown ? 'text' : 'password';
  const toggle = <PasswordSwitch isShown={isShown} onToggle={() => setShown((v) => !v)} />;
  return (
    <>
      {auth.registrationInviteToken ? (
        <p className="welcome-card__status">Регистрация по одноразовой ссылке</p>
      ) : (
        <Field
          label={auth.registrationOpen ? 'Инвайт-код (необязательно)' : 'Инвайт-код'}
          name="invite"
          placeholder={auth.registrationOpen ? 'можно оставить пустым' : undefined}
          value={form.regInviteCode}
          onChange={(value) => onField('regInviteCode', value)}
        />
      )}
      <Field
        label="Email"
        name="reg-email"
        type="email"
        autoComplete="email"
        value={form.regEmail}
        onChange={(value) => onField('regEmail', value)}
      />
      <Field
        label="Пароль"
        name="reg-password"
        type={passwordType}
        autoComplete="new-password"
        value={form.regPassword}
        onChange={(value) => onField('regPassword', value)}
        after={toggle}
      />
      <Field
        label="Пароль ещё раз"
        name="reg-password2"
        type={passwordType}
        autoComplete="new-password"
        value={form.regPassword2}
        onChange={(value) => onField('regPassword2', value)}
        after={toggle}
      />
      <Field
        label="Имя пользователя"
        name="username"
        maxLength={16}
        placeholder={SAMPLE_USERNAME}
        value={form.regUsername}
        onChange={(value) => onField('regUsername', value)}
      />
      <button type="submit" className="welcome-btn welcome-btn--primary" disabled={auth.oauthBusyProvider !== null}>
        Создать аккаунт
      </button>
    </>
  );
}

function InviteCheckState() {
  const { signupInviteCheck, signupInvitePrecheckError } = useAuth();
  if (signupInviteCheck === 'checking') return <p className="welcome-card__status">Проверка ссылки...</p>;
  if (signupInviteCheck === 'invalid') return <p className="welcome-card__status">Извините, ссылка уже недействительна.</p>;
  return (
    <div className="welcome-card__form">
      <p className="welcome-card__status">
        Не удалось проверить ссылку-приглашение (сеть или сервер). Обновите страницу, когда связь восстановится - без проверки
        регистрация по ссылке недоступна.
      </p>
      <div className="welcome-message welcome-message--error" role="alert">
        {signupInvitePrecheckError}
      </div>
      <button type="button" className="welcome-btn welcome-btn--primary" onClick={() => window.location.reload()}>
        Обновить страницу
      </button>
    </div>
  );
}

/** The form's fields, with the login e-mail the provider asks to prefill applied as it comes. */
function useSignInForm() {
  const { loginPrefill } = useAuth();
  const [form, dispatch] = useReducer(sign_in_form_reducer, EMPTY_SIGN_IN_FIELDS);
  const onField = useCallback((field: SignInField, value: string) => dispatch({ type: 'set-field', field, value }), []);
  useEffect(() => {
    if (loginPrefill) dispatch({ type: 'prefill-login', email: loginPrefill.email });
  }, [loginPrefill]);
  return { form, onField };
}

export function WelcomeScreen({ isDesktop }: Props) {
  const auth = useAuth();
  const { form, onField } = useSignInForm();
  const isRelogin = auth.identityRow !== null;

  const handleSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (!isRelogin && auth.authTab === 'register') void auth.submitRegister(form);
    else void auth.submitLogin(form);
  };

  let body: ReactNode;
  if (isRelogin) {
    body = (
      <form className="welcome-card__form" onSubmit={handleSubmit} noValidate>
        <OAuthButtons isDesktop={isDesktop} />
        <LoginFields form={form} onField={onField} />
        <LegalHint />
        <MessageBlock />
        <ResendButton form={form} />
        {auth.bootError ? null : (
          <p className="welcome-card__note">
            Локальный профиль сохранён; введите пароль или войдите через провайдера, чтобы подключиться к серверу снова.
          </p>
        )}
      </form>
    );
  } else if (auth.signupInviteCheck !== 'idle') {
    body = <InviteCheckState />;
  } else {
    const isRegister = auth.authTab === 'register';
    body = (
      <form className="welcome-card__form" onSubmit={handleSubmit} noValidate>
        <div className="welcome-tabs" role="tablist">
          <button
            type="button"
            role="tab"
            aria-selected={isRegister}
            className={isRegister ? 'welcome-tabs__tab welcome-tabs__tab--active' : 'welcome-tabs__tab'}
            onClick={() => auth.setAuthTab('register')}
          >
            Регистрация
          </button>
          <button
            type="button"
            role="tab"
            aria-selected={!isRegister}
            className={!isRegister ? 'welcome-tabs__tab welcome-tabs__tab--active' : 'welcome-tabs__tab'}
            onClick={() => auth.setAuthTab('login')}
          >
            Вход
          </button>
        </div>
        <OAuthButtons isDesktop={isDesktop} />
        {isRegister ? <RegisterFields form={form} onField={onField} /> : <LoginFields form={form} onField={onField} />}
        <LegalHint />
        <MessageBlock />
        <ResendButton form={form} />
      </form>
    );
  }

  return (
    <div className="welcome-card" data-testid="welcome-screen">
      <div className="welcome-card__hero">
        <LogoMark className="welcome-card__brand-logo" strokeWidth={1.4} />
        <p className="welcome-card__tag">{TAG_LINE}</p>
      </div>
      {body}
    </div>
  );
}

export { oauth_label, provider_display_name };
