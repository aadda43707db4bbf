import { LogoMark } from './LogoMark';
import './VersionBlockedScreen.css';

type Props = {
  minVersion: string;
  /** Already limited to the service's own hosts; null when there is none to offer. */
  updateUrl: string | null;
  /** Opens the update page outside the application. */
  onOpenUpdate: (url: string) => void;
};

/** Replaces everything while the service refuses this client version. */
export function VersionBlockedScreen({ minVersion, updateUrl, onOpenUpdate }: Props) {
  return (
    <main className="shell shell--boot">
      <div className="welcome-card" data-testid="version-blocked">
        <div className="welcome-card__hero">
          <LogoMark className="welcome-card__brand-logo" strokeWidth={1.4} />
          <p className="tag">// требуется обновление клиента</p>
        </div>
        <div className="welcome-card__form">
          <p className="version-blocked__status">Эта версия клиента больше не поддерживается сервером.</p>
          <p className="version-blocked__min">
            Минимальная версия: <b>{minVersion}</b>
          </p>
          <p className="err">Обновите приложение и перезапустите его.</p>
          {updateUrl ? (
            <button type="button" className="welcome-btn welcome-btn--primary" onClick={() => onOpenUpdate(updateUrl)}>
              Открыть страницу обновления
            </button>
          ) : null}
        </div>
      </div>
    </main>
  );
}
