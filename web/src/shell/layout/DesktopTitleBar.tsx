// The frameless desktop window's own title bar: a drag area (the host moves the window on a press
// and toggles maximise on a double click) and the three window buttons.
import { useEffect, useState } from 'react';
import { DRAG_REGION_ATTRIBUTE, main_window } from '../../host';
import './DesktopTitleBar.css';

const DRAG = { [DRAG_REGION_ATTRIBUTE]: '' };
const NO_DRAG = { [DRAG_REGION_ATTRIBUTE]: 'false' };

export type WindowControlsPort = Pick<typeof main_window, 'is_maximized' | 'minimize' | 'toggle_maximize' | 'close' | 'on_resized'>;

/** Whether the window is maximised, asked at mount and again after every resize of the window. */
function useIsMaximized(port: WindowControlsPort): boolean {
  const [isMaximized, setIsMaximized] = useState(false);
  useEffect(() => {
    let isActive = true;
    const ask = () => {
      port.is_maximized().then(
        (value) => {
          if (isActive) setIsMaximized(Boolean(value));
        },
        () => undefined,
      );
    };
    ask();
    let stop: (() => void) | null = null;
    port.on_resized(ask).then(
      (unlisten) => {
        if (isActive) stop = unlisten;
        else unlisten();
      },
      () => undefined,
    );
    return () => {
      isActive = false;
      stop?.();
    };
  }, [port]);
  return isMaximized;
}

const ICON = { className: 'desktop-window-controls__icon', viewBox: '0 0 12 12', width: 12, height: 12, 'aria-hidden': true } as const;

function WindowButton({ label, onClick, isClose, children }: { label: string; onClick: () => void; isClose?: boolean; children: React.ReactNode }) {
  return (
    <button
      type="button"
      className={isClose ? 'desktop-window-controls__btn desktop-window-controls__btn--close' : 'desktop-window-controls__btn'}
      title={label}
      aria-label={label}
      onClick={onClick}
      {...NO_DRAG}
    >
      {children}
    </button>
  );
}

// A refused window command surfaces as the page's unhandled rejection: the buttons do not hide it.
export function DesktopWindowControls({ port = main_window }: { port?: WindowControlsPort }) {
  const isMaximized = useIsMaximized(port);
  return (
    <div className="desktop-window-controls" role="group" aria-label="Управление окном" {...NO_DRAG}>
      <WindowButton label="Свернуть" onClick={() => void port.minimize()}>
        <svg {...ICON}>
          <rect x="2.5" y="8.25" width="7" height="1.5" rx="0.5" fill="currentColor" />
        </svg>
      </WindowButton>
      <WindowButton label={isMaximized ? 'Восстановить' : 'Развернуть'} onClick={() => void port.toggle_maximize()}>
        <svg {...ICON}>
          {isMaximized ? (
            <path d="M3 5V2h7v7H7v3H0V5h3zm1 0h5V3H4v2zm-3 5h5V6H1v4z" fill="currentColor" />
          ) : (
            <path d="M3 3h6v6H3z" fill="none" stroke="currentColor" strokeWidth="1.25" strokeLinejoin="round" />
          )}
        </svg>
      </WindowButton>
      <WindowButton label="Закрыть" isClose onClick={() => void port.close()}>
        <svg {...ICON}>
          <path d="M3 3l6 6M9 3l-6 6" fill="none" stroke="currentColor" strokeWidth="1.25" strokeLinecap="round" />
        </svg>
      </WindowButton>
    </div>
  );
}

export function DesktopTitleBar({ port }: { port?: WindowControlsPort }) {
  return (
    <div className="desktop-titlebar">
      <div className="desktop-titlebar__drag" aria-hidden="true" {...DRAG} />
      <DesktopWindowControls port={port} />
    </div>
  );
}

export { DesktopTitleBar as desktop_title_bar, DesktopWindowControls as desktop_window_controls };
