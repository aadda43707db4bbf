// "/loading/update": the client download page. Browsers on foreign hosts are sent here, so it
// must work on any host and without any provider.
import { buildSettings } from '../../buildSettings';
import { LogoMark } from '../layout/LogoMark';
import { strip_trailing_slashes } from '../platform';
import { open_external_url } from './openExternal';

const origin = strip_trailing_slashes(buildSettings.public_web_origin);
export const ANDROID_DOWNLOAD_URL = `${origin}/static/android/zev-latest.apk`;
export const WINDOWS_DOWNLOAD_URL = `${origin}/static/desktop/ZEV_latest_x64-setup.exe`;

function open(url: string) {
  open_external_url(url).catch(() => undefined);
}

export default function UpdatePage() {
  return (
    <main className="shell shell--boot">
      <section className="welcome-card">
        <div className="welcome-card__hero">
          <LogoMark className="welcome-card__brand-logo" />
          <p className="tag">// обновление клиента</p>
        </div>
        <div className="welcome-card__form">
          <p className="tag">Выберите платформу и скачайте актуальную версию приложения.</p>
          <button type="button" className="welcome-btn welcome-btn--primary" onClick={() => open(ANDROID_DOWNLOAD_URL)}>
            Скачать для Android
          </button>
          <button
            type="button"
            className="welcome-btn welcome-btn--secondary"
            onClick={() => open(WINDOWS_DOWNLOAD_URL)}
          >
            Скачать для Windows
          </button>
        </div>
      </section>
    </main>
  );
}

export { UpdatePage };
