import { LogoMark } from './LogoMark';
import './VersionBlockedScreen.css';

/** The block's own words, also used where a refused version shows as a plain error line. */
export const VERSION_BLOCKED_TEXT = {
  status: 'Эта версия клиента больше не поддерживается сервером.',
  action: 'Обновите приложение и перезапустите его.',
} as const;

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
          <p className="version-blocked__status">{VERSION_BLOCKED_TEXT.status}</p>
          <p className="version-blocked__min">
            Минимальная версия: <b>{minVersion}</b>
          </p>
          <p className="err">{VERSION_BLOCKED_TEXT.action}</p>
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
