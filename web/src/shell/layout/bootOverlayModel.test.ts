import { describe, expect, it } from 'vitest';
import { initial_boot_items, type BootItem } from '../boot/bootState';
import { overlay_view, phase_label, phase_row_state, type OverlayInput } from './bootOverlayModel';

const base: OverlayInput = {
  items: initial_boot_items(),
  ready: false,
  error: '',
  phase: { phase: 'desktop', detail: 'desktop (Qt): без service worker (ожидаемо)' },
  mode: 'full',
  deploying: false,
  desktopHostName: 'Qt',
};

const withItem = (key: BootItem['key'], patch: Partial<BootItem>) =>
  initial_boot_items().map((item) => (item.key === key ? { ...item, ...patch } : item));

describe('phase rows', () => {
  it.each([
    ['current', 'done', 'верификация ревизии клиента'],
    ['completed', 'done', 'синхронизация клиентского модуля'],
    ['native', 'done', 'нативный клиент (Capacitor)'],
    ['desktop', 'done', 'desktop-клиент (Qt)'],
    ['checking', 'active', 'проверка целостности дистрибутива'],
    ['deploying', 'active', 'синхронизация клиентского модуля'],
    ['skipped', 'error', 'верификация ревизии клиента'],
    ['something-else', 'pending', 'проверка целостности дистрибутива'],
  ])('%s is %s with the label %j', (phase, state, label) => {
    expect(phase_row_state(phase)).toBe(state);
    expect(phase_label(phase, 'Qt')).toBe(label);
  });
});

describe('overlay_view', () => {
  it('in the full mode shows the phase row and then one row per checklist item', () => {
    const view = overlay_view(base);
    expect(view.title).toBe('инициализация узла');
    expect(view.rows.map((r) => [r.marker, r.label])).toEqual([
      ['[ok]', 'desktop-клиент (Qt)'],
      ['[..]', 'libsodium'],
      ['[  ]', 'key vault'],
      ['[  ]', 'kvrt tables'],
      ['[  ]', 'relay'],
      ['[  ]', 'challenge auth'],
    ]);
    expect(view.statusText).toBe('инициализация');
    expect(view.cursorText).toBe('ожидание сигнала');
  });

  it('while an update deploys shows only the phase row with the meter and waits for the worker', () => {
    const view = overlay_view({ ...base, mode: 'sw-update-only', deploying: true, ready: true, phase: { phase: 'deploying', detail: '' } });
    expect(view.title).toBe('обновление клиента');
    expect(view.rows).toHaveLength(1);
    expect(view.rows[0].detail).toBeNull();
    expect(view.shownReady).toBe(false);
    expect(view.cursorText).toBe('ожидание активации фонового модуля…');
  });

  it('after an update reload shows one session row that turns done when ready', () => {
    const waiting = overlay_view({ ...base, mode: 'post-sw-restart' });
    expect(waiting.title).toBe('запуск после обновления');
    expect(waiting.rows.map((r) => [r.marker, r.label, r.detail])).toEqual([
      ['[..]', 'сессия и интерфейс', 'крипто, локальное хранилище браузера, сокет…'],
    ]);
    const ready = overlay_view({ ...base, mode: 'post-sw-restart', ready: true });
    expect(ready.rows[0]).toMatchObject({ marker: '[ok]', detail: 'готово' });
    expect(ready.statusText).toBe('готово');
    expect(ready.cursorText).toBe('переход в интерфейс');
  });

  it('shows the boot error first, then a failed item detail, then "ошибка: " and its label', () => {
    const failedWithDetail = withItem('vault', { state: 'error', detail: 'Нет соединения с сервером' });
    const failedBlank = withItem('format', { state: 'error', detail: '  ' });
    expect(overlay_view({ ...base, error: 'boom', items: failedWithDetail }).cursorText).toBe('boom');
    expect(overlay_view({ ...base, items: failedWithDetail }).cursorText).toBe('Нет соединения с сервером');
    expect(overlay_view({ ...base, items: failedBlank }).errorLine).toBe('ошибка: kvrt tables');
  });

  it('never shows ready while there is an error line', () => {
    const view = overlay_view({ ...base, ready: true, error: 'boom' });
    expect(view.shownReady).toBe(false);
    expect(view.statusText).toBe('инициализация');
  });
});
