import { useEffect, useRef, useState } from 'react';
import './ConnectionOverlay.css';

export type ConnState = 'connecting' | 'open' | 'closed' | 'disconnected';

export const CLOSED_OVERLAY_DELAY_MS = 1800;
export const CONNECTING_OVERLAY_DELAY_MS = 3000;

/**
 * Whether a connection problem has lasted long enough to show. Short drops happen all the time
 * (network changes, server restarts) and would only make the overlay flicker.
 */
export function useReconnectOverlayDelay(conn: ConnState): boolean {
  // Each change of state starts a new episode; the flag names the episode it was raised for,
  // so a render that already sees the next state never shows the previous episode's overlay.
  const [due, setDue] = useState<{ episode: number } | null>(null);
  const episode = useRef({ conn, id: 0 });
  if (episode.current.conn !== conn) episode.current = { conn, id: episode.current.id + 1 };
  const id = episode.current.id;
  useEffect(() => {
    setDue(null);
    const delay = conn === 'closed' ? CLOSED_OVERLAY_DELAY_MS : conn === 'connecting' ? CONNECTING_OVERLAY_DELAY_MS : null;
    if (delay === null) return;
    const timer = setTimeout(() => setDue({ episode: id }), delay);
    return () => clearTimeout(timer);
  }, [conn, id]);
  return due !== null && due.episode === id;
}

type Props = {
  conn: ConnState;
  /** Signed in, boot overlay gone, and the channel's `authenticated` flag set. */
  isEligible: boolean;
};

export function ConnectionOverlay({ conn, isEligible }: Props) {
  const isDue = useReconnectOverlayDelay(conn);
  if (!isEligible || !isDue) return null;
  const isConnecting = conn === 'connecting';
  return (
    <div className="conn-overlay" role="status" aria-live="polite">
      <div className="conn-overlay__card">
        <div className="conn-overlay__title">{isConnecting ? 'Подключение к релею…' : 'Связь потеряна'}</div>
        <div className="conn-overlay__detail">
          {isConnecting
            ? 'Устанавливается защищённое соединение'
            : 'Повторное подключение с увеличением задержки — сообщения на сервере ждут, пока вы офлайн'}
        </div>
      </div>
    </div>
  );
}

export { ConnectionOverlay as connection_overlay };
export { useReconnectOverlayDelay as use_reconnect_overlay_delay };
