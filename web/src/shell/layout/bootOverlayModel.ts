// What the boot overlay shows, worked out from the checklist, the service-worker phase and the
// overlay mode. Kept apart from the component so every row and text is testable without a DOM.
import type { BootItem, BootItemState, BootOverlayMode, BootPhase } from '../boot/bootState';

export const METER_STEPS = 20;
export const METER_STEP_MS = 55;
export const STUCK_AFTER_MS = 5000;

export type RowState = BootItemState;

export const ROW_MARKER: Record<RowState, string> = {
  done: '[ok]',
  active: '[..]',
  error: '[!!]',
  pending: '[  ]',
};

export type OverlayRow = {
  id: string;
  state: RowState;
  marker: string;
  label: string;
  /** Plain detail text; null when the row shows the deploy meter instead. */
  detail: string | null;
  isPhaseRow: boolean;
};

export type OverlayInput = {
  items: BootItem[];
  ready: boolean;
  error: string;
  phase: BootPhase;
  mode: BootOverlayMode;
  deploying: boolean;
  desktopHostName: string;
};

export type OverlayView = {
  title: string;
  shownReady: boolean;
  statusText: string;
  errorLine: string | null;
  rows: OverlayRow[];
  cursorText: string;
};

const CHECKING_LABEL = 'проверка целостности дистрибутива';

export function phase_row_state(phase: string): RowState {
  switch (phase) {
    case 'current':
    case 'completed':
    case 'native':
    case 'desktop':
      return 'done';
    case 'checking':
    case 'deploying':
      return 'active';
    case 'skipped':
      return 'error';
    default:
      return 'pending';
  }
}

export function phase_label(phase: string, desktopHostName: string): string {
  switch (phase) {
    case 'current':
    case 'skipped':
      return 'верификация ревизии клиента';
    case 'completed':
    case 'deploying':
      return 'синхронизация клиентского модуля';
    case 'native':
      return 'нативный клиент (Capacitor)';
    case 'desktop':
      return `desktop-клиент (${desktopHostName})`;
    default:
      return CHECKING_LABEL;
  }
}

export function overlay_title(mode: BootOverlayMode): string {
  if (mode === 'sw-update-only') return 'обновление клиента';
  if (mode === 'post-sw-restart') return 'запуск после обновления';
  return 'инициализация узла';
}

export function overlay_error_line(error: string, items: BootItem[]): string | null {
  if (error) return error;
  const failed = items.find((item) => item.state === 'error');
  if (!failed) return null;
  return failed.detail.trim() ? failed.detail : `ошибка: ${failed.label}`;
}

export function overlay_view(input: OverlayInput): OverlayView {
  const errorLine = overlay_error_line(input.error, input.items);
  const shownReady = input.ready && !input.deploying && errorLine === null;
  const rows: OverlayRow[] = [];

  if (input.mode === 'post-sw-restart') {
    rows.push({
      id: 'session',
      state: shownReady ? 'done' : 'active',
      marker: ROW_MARKER[shownReady ? 'done' : 'active'],
      label: 'сессия и интерфейс',
      detail: shownReady ? 'готово' : 'крипто, локальное хранилище браузера, сокет…',
      isPhaseRow: false,
    });
  } else {
    const state = phase_row_state(input.phase.phase);
    rows.push({
      id: 'phase',
      state,
      marker: ROW_MARKER[state],
      label: phase_label(input.phase.phase, input.desktopHostName),
      detail: input.phase.phase === 'deploying' ? null : input.phase.detail,
      isPhaseRow: true,
    });
    if (input.mode === 'full') {
      for (const item of input.items) {
        rows.push({
          id: item.key,
          state: item.state,
          marker: ROW_MARKER[item.state],
          label: item.label,
          detail: item.detail ?? '',
          isPhaseRow: false,
        });
      }
    }
  }

  let cursorText: string;
  if (errorLine !== null) cursorText = errorLine;
  else if (input.deploying) cursorText = 'ожидание активации фонового модуля…';
  else if (shownReady) cursorText = 'переход в интерфейс';
  else cursorText = 'ожидание сигнала';

  return {
    title: overlay_title(input.mode),
    shownReady,
    statusText: shownReady ? 'готово' : 'инициализация',
    errorLine,
    rows,
    cursorText,
  };
}
