// The update offers above the chat, desktop first; each appears only while its provider holds one.
import { useAndroidUpdate } from './AndroidUpdateProvider';
import { useDesktopUpdate } from './DesktopUpdateProvider';
import './UpdateBanners.css';

function Notes({ text }: { text: string | undefined }) {
  return text ? <div className="banner--desktop-update__notes">{text}</div> : null;
}

function InstallError({ text }: { text: string | null }) {
  return text ? <span className="banner--push__err"> {text}</span> : null;
}

export function DesktopUpdateBanner() {
  const { pendingUpdate, installing, progress, installError, installNow, dismissLater } = useDesktopUpdate();
  if (!pendingUpdate) return null;
  const percent = progress?.percent;
  return (
    <div className="banner banner--desktop-update" role="alert">
      <div className="banner--push__text banner--desktop-update__text">
        <b>Обновись прямо сейчас.</b> Доступна версия <b>{pendingUpdate.version}</b> — без неё ты не получишь последние
        исправления и защиту.
        <Notes text={pendingUpdate.body} />
        {installing ? (
          <div className="banner--desktop-update__progress">
            {percent == null ? 'Загрузка…' : `Загрузка… ${percent}%`}
          </div>
        ) : null}
        <InstallError text={installError} />
      </div>
      <div className="banner--push__actions">
        <button type="button" className="mini mini--accent" disabled={installing} onClick={() => void installNow()}>
          {installing ? 'Устанавливается…' : 'Обновить сейчас'}
        </button>
        <button type="button" className="mini" disabled={installing} onClick={dismissLater}>
          Позже
        </button>
      </div>
    </div>
  );
}

export function AndroidUpdateBanner() {
  const update = useAndroidUpdate();
  const { pendingUpdate, installing, installError, installBlockedByUnknownSources } = update;
  if (!pendingUpdate) return null;
  return (
    <div className="banner banner--desktop-update" role="alert">
      <div className="banner--push__text banner--desktop-update__text">
        <b>Доступна новая версия Android APK.</b> Версия <b>{pendingUpdate.version}</b> готова к установке.
        <Notes text={pendingUpdate.notes} />
        <InstallError text={installError} />
      </div>
      <div className="banner--push__actions">
        <button type="button" className="mini mini--accent" disabled={installing} onClick={() => void update.installNow()}>
          {installing ? 'Подготовка…' : 'Обновить сейчас'}
        </button>
        {installBlockedByUnknownSources ? (
          <button
            type="button"
            className="mini"
            disabled={installing}
            onClick={() => void update.openUnknownSourcesSettings()}
          >
            Разрешить установку
          </button>
        ) : null}
        <button type="button" className="mini" disabled={installing} onClick={update.dismissLater}>
          Позже
        </button>
      </div>
    </div>
  );
}

export function UpdateBanners() {
  return (
    <>
      <DesktopUpdateBanner />
      <AndroidUpdateBanner />
    </>
  );
}
