// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DRAG_REGION_ATTRIBUTE, type WindowSize } from '../../host';
import type { WindowControlsPort } from './DesktopTitleBar';
import { TopBar } from './TopBar';
import { connection_label } from './topBarLabel';

afterEach(cleanup);

describe('connection_label', () => {
  it.each([
    ['disconnected', false, false, 'нет соединения'],
    ['connecting', false, false, 'подключение'],
    ['open', false, false, 'онлайн'],
    ['closed', true, false, 'обрыв // авторизован'],
    ['open', true, false, 'онлайн // авторизован'],
    ['open', true, true, 'догружаем... // авторизован'],
    ['connecting', false, true, 'подключение'],
  ] as const)('%s, authenticated %s, catching up %s: "%s"', (state, authenticated, catchingUp, text) => {
    expect(connection_label(state, authenticated, catchingUp)).toBe(text);
  });
});

function fake_window(isMaximized = false) {
  let resized: ((size: WindowSize) => void) | null = null;
  const state = { isMaximized };
  const port: WindowControlsPort & { calls: string[] } = {
    calls: [],
    is_maximized: vi.fn(async () => state.isMaximized),
    minimize: vi.fn(async () => void port.calls.push('minimize')),
    toggle_maximize: vi.fn(async () => void port.calls.push('toggle_maximize')),
    close: vi.fn(async () => void port.calls.push('close')),
    on_resized: vi.fn(async (handler: (size: WindowSize) => void) => {
      resized = handler;
      return () => {
        resized = null;
      };
    }),
  };
  return {
    port,
    state,
    resize: () => resized?.({ width: 800, height: 600 }),
    isSubscribed: () => resized !== null,
  };
}

const props = {
  userName: 'anna',
  versionLabel: 'v4.2.18-alpha',
  connectionLabel: 'онлайн // авторизован',
  connectionQuality: 'good' as const,
  onOpenSettings: () => undefined,
};

describe('TopBar', () => {
  it('shows brand, version, user and connection in one row on the wide layout', () => {
    const { container } = render(<TopBar {...props} isNarrow={false} isDesktop={false} />);
    const bar = container.querySelector('header')!;
    expect(bar.className).toBe('topbar');
    expect(container.querySelector('.desktop-titlebar')).toBeNull();
    expect(bar.querySelector('.topbar__left .topbar__brand-logo--desktop')).not.toBeNull();
    expect(bar.querySelector('.topbar__version')?.textContent).toBe('v4.2.18-alpha');
    expect(bar.querySelector('.topbar__user')?.textContent).toBe('@anna');
    expect(bar.querySelector('.topbar__conn')?.className).toBe('topbar__conn topbar__conn--good');
    expect(bar.querySelector('.topbar__conn')?.textContent).toBe('онлайн // авторизован');
    // Outside the desktop host nothing carries the host's drag marks.
    expect(container.querySelector(`[${DRAG_REGION_ATTRIBUTE}]`)).toBeNull();
  });

  it('stacks user and meta rows on the narrow layout and defaults the quality to offline', () => {
    const { container } = render(<TopBar {...props} connectionQuality={undefined} isNarrow isDesktop={false} />);
    const user = container.querySelector('.topbar__brand-block .topbar__brand-row .topbar__user');
    expect(user?.getAttribute('title')).toBe('@anna');
    expect(container.querySelector('.topbar__meta-row .topbar__version')).not.toBeNull();
    expect(container.querySelector('.topbar__meta-row .topbar__conn--offline')).not.toBeNull();
  });

  it('shows user names as text, never as markup', () => {
    const { container } = render(<TopBar {...props} userName={'<img src=x onerror=alert(1)>'} isNarrow={false} isDesktop={false} />);
    expect(container.querySelector('img')).toBeNull();
    expect(container.querySelector('.topbar__user')?.textContent).toBe('@<img src=x onerror=alert(1)>');
  });

  it('opens settings from its button', () => {
    const onOpenSettings = vi.fn();
    render(<TopBar {...props} onOpenSettings={onOpenSettings} isNarrow={false} isDesktop={false} />);
    fireEvent.click(screen.getByRole('button', { name: 'Настройки' }));
    expect(onOpenSettings).toHaveBeenCalledOnce();
  });

  it('in the desktop host puts the title bar above and marks drag areas and their exceptions', async () => {
    const win = fake_window();
    const { container } = render(<TopBar {...props} isNarrow={false} isDesktop windowPort={win.port} />);
    await act(async () => undefined);
    const titleBar = container.firstElementChild!;
    expect(titleBar.className).toBe('desktop-titlebar');
    expect(titleBar.nextElementSibling?.className).toBe('topbar topbar--with-desktop-titlebar');
    const drag = (selector: string) => container.querySelector(selector)?.getAttribute(DRAG_REGION_ATTRIBUTE);
    expect(drag('.desktop-titlebar__drag')).toBe('');
    expect(container.querySelector('.desktop-titlebar__drag')?.getAttribute('aria-hidden')).toBe('true');
    expect(drag('.topbar__left')).toBe('');
    expect(drag('.topbar__drag-spacer')).toBe('');
    expect(drag('.topbar__right')).toBe('false');
    expect(drag('.topbar__btn')).toBe('false');
    expect(drag('.desktop-window-controls')).toBe('false');
    for (const button of container.querySelectorAll('.desktop-window-controls__btn')) {
      expect(button.getAttribute(DRAG_REGION_ATTRIBUTE)).toBe('false');
    }
  });
});

describe('desktop window controls', () => {
  it('asks the window service for each button', async () => {
    const win = fake_window();
    render(<TopBar {...props} isNarrow={false} isDesktop windowPort={win.port} />);
    const group = await screen.findByRole('group', { name: 'Управление окном' });
    expect(group.className).toBe('desktop-window-controls');
    fireEvent.click(screen.getByRole('button', { name: 'Свернуть' }));
    fireEvent.click(screen.getByRole('button', { name: 'Развернуть' }));
    const close = screen.getByRole('button', { name: 'Закрыть' });
    expect(close.className).toBe('desktop-window-controls__btn desktop-window-controls__btn--close');
    expect(close.getAttribute('title')).toBe('Закрыть');
    fireEvent.click(close);
    await vi.waitFor(() => expect(win.port.calls).toEqual(['minimize', 'toggle_maximize', 'close']));
  });

  it('follows the maximised state through resize events and stops listening when gone', async () => {
    const win = fake_window();
    const view = render(<TopBar {...props} isNarrow={false} isDesktop windowPort={win.port} />);
    await screen.findByRole('button', { name: 'Развернуть' });
    await vi.waitFor(() => expect(win.isSubscribed()).toBe(true));
    win.state.isMaximized = true;
    await act(async () => win.resize());
    expect(await screen.findByRole('button', { name: 'Восстановить' })).toBeTruthy();
    // A failed read keeps the last state.
    vi.mocked(win.port.is_maximized).mockRejectedValueOnce(new Error('closed'));
    await act(async () => win.resize());
    expect(screen.getByRole('button', { name: 'Восстановить' })).toBeTruthy();
    view.unmount();
    expect(win.isSubscribed()).toBe(false);
  });
});
