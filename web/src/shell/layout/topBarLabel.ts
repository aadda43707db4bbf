// What the top bar says about the real-time channel.
import type { ConnState } from './ConnectionOverlay';

export type ConnectionQualityName = 'offline' | 'slow' | 'good';

const STATE_TEXT: Record<ConnState, string> = {
  disconnected: 'нет соединения',
  connecting: 'подключение',
  open: 'онлайн',
  closed: 'обрыв',
};

export const CATCHING_UP_TEXT = 'догружаем...';
export const AUTHENTICATED_SUFFIX = ' // авторизован';

export function connection_label(state: ConnState, isAuthenticated: boolean, isCatchingUp: boolean): string {
  const base = state === 'open' && isCatchingUp ? CATCHING_UP_TEXT : STATE_TEXT[state];
  return isAuthenticated ? base + AUTHENTICATED_SUFFIX : base;
}
