// The main shell's top bar: brand, version, user, connection state and the settings button. In
// the desktop host the page's own title bar stands right above it, and the bar itself moves the
// window (its buttons excepted).
import { DRAG_REGION_ATTRIBUTE } from '../../host';
import { is_desktop_shell } from '../platform';
import { DesktopTitleBar, type WindowControlsPort } from './DesktopTitleBar';
import { LogoMark } from './LogoMark';
import { MaskIcon } from '../../ui';
import type { ConnectionQualityName } from './topBarLabel';
import './TopBar.css';

export type TopBarProps = {
  userName: string;
  /** "v4.2.18-alpha" and the like. */
  versionLabel: string;
  connectionLabel: string;
  /** Absent: "offline". */
  connectionQuality?: ConnectionQualityName;
  isNarrow: boolean;
  onOpenSettings(): void;
  /** For tests: the desktop host and its window, instead of the page's own. */
  isDesktop?: boolean;
  windowPort?: WindowControlsPort;
};

function drag_marks(isDesktop: boolean, isDragArea: boolean) {
  if (!isDesktop) return {};
  return { [DRAG_REGION_ATTRIBUTE]: isDragArea ? '' : 'false' };
}

export function TopBar({
  userName,
  versionLabel,
  connectionLabel,
  connectionQuality = 'offline',
  isNarrow,
  onOpenSettings,
  isDesktop = is_desktop_shell(),
  windowPort,
}: TopBarProps) {
  const user = `@${userName}`;
  const version = <span className="topbar__version">{versionLabel}</span>;
  const connection = (
    <span className={`topbar__conn topbar__conn--${connectionQuality}`}>
      <span className="topbar__conn-dot" aria-hidden="true" />
      {connectionLabel}
    </span>
  );
  return (
    <>
      {isDesktop ? <DesktopTitleBar port={windowPort} /> : null}
      <header className={isDesktop ? 'topbar topbar--with-desktop-titlebar' : 'topbar'}>
        <div className="topbar__left" {...drag_marks(isDesktop, true)}>
          {isNarrow ? (
            <div className="topbar__brand-block">
              <div className="topbar__brand-row">
                <LogoMark className="topbar__brand-logo" strokeWidth={1.25} />
                <span className="topbar__user" title={user}>
                  {user}
                </span>
              </div>
              <div className="topbar__meta-row">
                {version}
                {connection}
              </div>
            </div>
          ) : (
            <>
              <LogoMark className="topbar__brand-logo topbar__brand-logo--desktop" strokeWidth={1.25} />
              {version}
              <span className="topbar__user">{user}</span>
              {connection}
            </>
          )}
        </div>
        <div className="topbar__drag-spacer" {...drag_marks(isDesktop, true)} />
        <div className="topbar__right" {...drag_marks(isDesktop, false)}>
          <button
            type="button"
            className="topbar__btn topbar__btn--icon"
            title="Настройки"
            aria-label="Настройки"
            onClick={onOpenSettings}
            {...drag_marks(isDesktop, false)}
          >
            <MaskIcon name="settings" size={18} className="topbar__btn-svg" />
          </button>
        </div>
      </header>
    </>
  );
}

export { TopBar as top_bar };
