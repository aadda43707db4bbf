import { useCallback, useEffect, useRef, useState } from 'react';

export type PermissionState = 'granted' | 'denied' | 'default';

/** The operating system's notifications as the desktop host offers them. */
export type DesktopNotificationPort = {
  permission_state: () => Promise<PermissionState | null>;
  /** Asks the user; true when the permission is granted afterwards. */
  request_permission: () => Promise<boolean>;
  open_settings: () => Promise<void>;
  notify_if_allowed: (title: string, body: string) => Promise<void>;
};

/** Web push as the browser build offers it. */
export type WebPushPort = {
  /** Whether the service has web push configured (asked again on every sign-in). */
  server_configured: () => Promise<boolean>;
  browser_supported: () => boolean;
  permission: () => PermissionState;
  /** Subscribes; the message explains a failure. */
  enable: () => Promise<{ ok: boolean; message: string }>;
};

export const DESKTOP_BANNER_DISMISSED_KEY = 'quen_desktop_notif_banner_dismissed';
export const PUSH_BANNER_DISMISSED_KEY = 'quen_push_banner_dismissed';
export const TEST_TOAST_DELAY_MS = 1200;

function read_dismissed(key: string): boolean {
  try {
    return window.localStorage.getItem(key) === '1';
  } catch {
    return false;
  }
}

function store_dismissed(key: string): void {
  try {
    window.localStorage.setItem(key, '1');
  } catch {
    // Without storage the banner hides for this page only.
  }
}

type DesktopProps = {
  port: DesktopNotificationPort;
  /** Signed in, with an identity, the channel authenticated, in the desktop host. */
  isActive: boolean;
  userId: string | null;
};

/** Reads the permission on sign-in, on a change of user and whenever the window gains focus. */
function usePermissionState(port: DesktopNotificationPort, isActive: boolean, userId: string | null) {
  const [state, setState] = useState<PermissionState | null>(null);
  const portRef = useRef(port);
  portRef.current = port;
  const refresh = useCallback(async () => {
    try {
      setState(await portRef.current.permission_state());
    } catch {
      setState(null);
    }
  }, []);
  useEffect(() => {
    if (!isActive) return;
    void refresh();
    window.addEventListener('focus', refresh);
    return () => window.removeEventListener('focus', refresh);
  }, [isActive, userId, refresh]);
  return { state, refresh };
}

export function DesktopNotificationBanner({ port, isActive, userId }: DesktopProps) {
  const { state, refresh } = usePermissionState(port, isActive, userId);
  const [isDismissed, setDismissed] = useState(() => read_dismissed(DESKTOP_BANNER_DISMISSED_KEY));
  const [error, setError] = useState('');

  if (!isActive || isDismissed || state === null || state === 'granted') return null;

  const handleLater = () => {
    store_dismissed(DESKTOP_BANNER_DISMISSED_KEY);
    setDismissed(true);
  };
  const handleSettings = async () => {
    await port.open_settings().catch(() => {});
    await refresh();
  };
  const handleEnable = async () => {
    const ok = await port.request_permission().catch(() => false);
    await refresh();
    setError(ok ? '' : 'Не удалось получить разрешение.');
  };

  return (
    <div className="banner banner--push" role="status">
      <span className="banner__text">
        <b>Уведомления.</b>{' '}
        {state === 'denied' ? (
          <>
            В системе отключены уведомления для приложения. В параметрах Windows в списке ищите <b>ZEV</b> (имя установки в
            Windows; в заголовке окна — «ZEV»). Включите их — иначе не будет тостов при входящих в фоне.
          </>
        ) : (
          <>
            Включите уведомления ОС, чтобы видеть входящие, когда окно не в фокусе или открыт другой чат. В Windows приложение в
            списке часто называется <b>ZEV</b>.
          </>
        )}
        {error ? <span className="err"> {error}</span> : null}
      </span>
      <span className="banner__actions">
        {state === 'denied' ? (
          <button type="button" className="mini mini--accent" onClick={() => void handleSettings()}>
            Параметры ОС
          </button>
        ) : (
          <button type="button" className="mini mini--accent" onClick={() => void handleEnable()}>
            Включить
          </button>
        )}
        <button type="button" className="mini" onClick={handleLater}>
          Позже
        </button>
      </span>
    </div>
  );
}

/**
 * Each new signed-in and authenticated session in the desktop host sends one test notification
 * 1.2 s later unless the permission is already granted: the first notification is what puts the
 * application into the system's notification list.
 */
export function useDesktopTestToast(port: DesktopNotificationPort, isActive: boolean, userId: string | null): void {
  const portRef = useRef(port);
  portRef.current = port;
  useEffect(() => {
    if (!isActive) return;
    let superseded = false;
    const timer = setTimeout(async () => {
      try {
        const state = await portRef.current.permission_state();
        if (superseded || state === 'granted') return;
        await portRef.current.request_permission();
        if (superseded) return;
        await portRef.current.notify_if_allowed('ZEV', 'Тестовое уведомление — так ОС добавляет приложение в список уведомлений.');
      } catch {
        // A failed test notification only means the list entry comes later.
      }
    }, TEST_TOAST_DELAY_MS);
    return () => {
      superseded = true;
      clearTimeout(timer);
    };
  }, [isActive, userId]);
}

type PushProps = {
  port: WebPushPort;
  /** The channel is authenticated and an identity row exists (browser build only). */
  isActive: boolean;
  userId: string | null;
};

export function WebPushBanner({ port, isActive, userId }: PushProps) {
  const [isConfigured, setConfigured] = useState(false);
  const [isDismissed, setDismissed] = useState(() => read_dismissed(PUSH_BANNER_DISMISSED_KEY));
  const [error, setError] = useState('');
  const portRef = useRef(port);
  portRef.current = port;

  useEffect(() => {
    if (!isActive) return;
    let cancelled = false;
    portRef.current
      .server_configured()
      .then((configured) => !cancelled && setConfigured(configured))
      .catch(() => !cancelled && setConfigured(false));
    return () => {
      cancelled = true;
    };
  }, [isActive, userId]);

  if (!isActive || !isConfigured || isDismissed || !port.browser_supported() || port.permission() !== 'default') return null;

  const dismiss = () => {
    store_dismissed(PUSH_BANNER_DISMISSED_KEY);
    setDismissed(true);
  };
  const handleEnable = async () => {
    const result = await port.enable().catch((failure: unknown) => ({ ok: false, message: String(failure) }));
    if (result.ok) dismiss();
    else setError(result.message);
  };

  return (
    <div className="banner banner--push" role="status">
      <span className="banner__text">
        <b>Уведомления.</b> На телефоне (Chrome) системный запрос разрешения работает только после нажатия кнопки — не при
        автоматическом входе. Пуш доставляется в фоне; если приложение открыто и в фокусе, уведомление не показывается (сообщение
        приходит по сети).
        {error ? <span className="err"> {error}</span> : null}
      </span>
      <span className="banner__actions">
        <button type="button" className="mini mini--accent" onClick={() => void handleEnable()}>
          Включить
        </button>
        <button type="button" className="mini" onClick={dismiss}>
          Позже
        </button>
      </span>
    </div>
  );
}

export { useDesktopTestToast as use_desktop_test_toast };
