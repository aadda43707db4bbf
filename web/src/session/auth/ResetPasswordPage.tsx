import { useState, type FormEvent } from 'react';
import { LogoMark, VERSION_BLOCKED_TEXT } from '../../shell';
import { is_version_code } from '../versionCodes';
import { AuthCallError } from './authApi';
import { PASSWORD_MAX, PASSWORD_MIN } from './authRules';
import { RESET_CONFIRM_ERROR_TEXT } from './authTexts';
import './ResetPasswordPage.css';

const NO_TOKEN = 'В ссылке нет токена. Запросите новое письмо.';

type Props = {
  /** Sends the new password with the mail's token. */
  confirm: (token: string, newPassword: string) => Promise<void>;
  /** The page address; the token is its trimmed `token` query. */
  href?: string;
  onHome?: () => void;
};

function reset_error_text(error: unknown): string {
  // The page runs outside the version gate; a refused version gets the gate's words, not its code.
  if (error instanceof AuthCallError && is_version_code(error.code)) return `${VERSION_BLOCKED_TEXT.status} ${VERSION_BLOCKED_TEXT.action}`;
  if (error instanceof AuthCallError && error.code && error.message === error.code) {
    return RESET_CONFIRM_ERROR_TEXT[error.code] ?? error.message;
  }
  return error instanceof Error ? error.message : String(error);
}

export function ResetPasswordForm({ confirm, href = window.location.href, onHome = () => window.location.assign('/') }: Props) {
  const [token] = useState(() => (new URL(href).searchParams.get('token') ?? '').trim());
  const [password, setPassword] = useState('');
  const [password2, setPassword2] = useState('');
  const [error, setError] = useState('');
  const [isBusy, setBusy] = useState(false);
  const [isDone, setDone] = useState(false);

  const handleSubmit = async (event: FormEvent) => {
    event.preventDefault();
    setError('');
    if (!token) return setError(NO_TOKEN);
    if (password.length < PASSWORD_MIN) return setError('Пароль не короче 8 символов.');
    if (password !== password2) return setError('Пароли не совпадают.');
    setBusy(true);
    try {
      await confirm(token, password);
      setDone(true);
      setPassword('');
      setPassword2('');
    } catch (failure) {
      setError(reset_error_text(failure));
    } finally {
      setBusy(false);
    }
  };

  let body;
  if (!token) {
    body = (
      <p className="reset-password-page__danger" role="alert">
        {NO_TOKEN}
      </p>
    );
  } else if (isDone) {
    body = (
      <div className="reset-password-page__form">
        <p role="status">Пароль обновлён. Войдите с новым паролем.</p>
        <p className="reset-password-page__muted">
          Внимание: прежняя зашифрованная переписка (если была) больше недоступна — старые ключи остались зашифрованы прежним паролем.
        </p>
        <button type="button" className="welcome-btn welcome-btn--primary" onClick={onHome}>
          На главную
        </button>
      </div>
    );
  } else {
    body = (
      <form className="reset-password-page__form" onSubmit={handleSubmit} noValidate>
        <p className="reset-password-page__muted">После сброса старая E2E-переписка перестанет расшифровываться.</p>
        <label className="reset-password-page__field">
          <span>Новый пароль</span>
          <input
            type="password"
            name="new-password"
            autoComplete="new-password"
            required
            minLength={PASSWORD_MIN}
            maxLength={PASSWORD_MAX}
            disabled={isBusy}
            value={password}
            onChange={(event) => setPassword(event.target.value)}
          />
        </label>
        <label className="reset-password-page__field">
          <span>Повторите пароль</span>
          <input
            type="password"
            name="new-password2"
            autoComplete="new-password"
            required
            minLength={PASSWORD_MIN}
            maxLength={PASSWORD_MAX}
            disabled={isBusy}
            value={password2}
            onChange={(event) => setPassword2(event.target.value)}
          />
        </label>
        <p className="reset-password-page__danger reset-password-page__error" role="alert">
          {error}
        </p>
        <button type="submit" className="welcome-btn welcome-btn--primary" disabled={isBusy}>
          {isBusy ? 'Сохраняем…' : 'Задать новый пароль'}
        </button>
      </form>
    );
  }

  return (
    <div className="reset-password-page" data-screen="reset-password" data-testid="reset-password-page">
      <div className="reset-password-page__card">
        <LogoMark className="reset-password-page__logo" strokeWidth={1.2} />
        <h1 className="reset-password-page__title">Сброс пароля</h1>
        {body}
      </div>
    </div>
  );
}
