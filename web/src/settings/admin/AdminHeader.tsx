// The console's header: who is signed in, or the emergency credential entry, and the error line.
import type { AdminConsole } from './useAdminConsole';

export function AdminHeader({ console: admin }: { console: AdminConsole }) {
  const { access, username, credential, isBusy } = admin;
  const hasCredential = credential.trim() !== '';
  return (
    <header className="admin-page__header">
      <h1 className="admin-page__title">Quen admin</h1>
      {access === 'checking' && <p className="admin-page__dim">Проверка доступа…</p>}
      {access === 'admin' && (
        <>
          <p className="admin-page__line">
            Вошли как @{username}. Сессия из мессенджера.{' '}
            <button type="button" className="admin-page__button" disabled={isBusy} onClick={admin.reload}>
              Обновить
            </button>
          </p>
          <p className="admin-page__note">
            Личные чаты: контакт <b>Вирт Zevuv</b> (@tavrick_sigma) появляется у администраторов после миграции и
            синхронизации контактов; отвечает только при настройке сервера (см. docs/TAVRICK-AI-SIGMA.md).
          </p>
        </>
      )}
      {access !== 'checking' && access !== 'admin' && (
        <div className="admin-page__emergency">
          {access === 'not_admin' && (
            <p className="admin-page__error" data-testid="admin-not-admin">
              Аккаунт @{username ?? '?'} не является администратором.
            </p>
          )}
          <label className="admin-page__label" htmlFor="admin-credential">
            Аварийный доступ — QUEN_ADMIN_SECRET
          </label>
          <div className="admin-page__row">
            <input
              id="admin-credential"
              className="admin-page__input"
              type="password"
              autoComplete="off"
              value={credential}
              onChange={(event) => admin.setCredential(event.target.value)}
            />
            <button type="button" className="admin-page__button" disabled={isBusy || !hasCredential} onClick={admin.reload}>
              Войти
            </button>
            {hasCredential && (
              <button type="button" className="admin-page__button" onClick={admin.resetCredential}>
                Сбросить
              </button>
            )}
          </div>
        </div>
      )}
      {admin.error && (
        <p className="admin-page__error" role="alert" data-testid="admin-error">
          {admin.error}
        </p>
      )}
    </header>
  );
}
