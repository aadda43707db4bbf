// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  DesktopNotificationBanner,
  useDesktopTestToast,
  WebPushBanner,
  type DesktopNotificationPort,
  type PermissionState,
  type WebPushPort,
} from './NotificationBanners';

afterEach(() => {
  cleanup();
  localStorage.clear();
  vi.useRealTimers();
});

function desktop_port(initial: PermissionState, grants = false) {
  let state: PermissionState = initial;
  const port: DesktopNotificationPort = {
    permission_state: vi.fn(async () => state),
    request_permission: vi.fn(async () => {
      if (grants) state = 'granted';
      return grants;
    }),
    open_settings: vi.fn(async () => {}),
    notify_if_allowed: vi.fn(async () => {}),
  };
  return { port, set: (next: PermissionState) => (state = next) };
}

describe('desktop notification banner', () => {
  it('for "denied" points to the system settings and reads the state again', async () => {
    const { port, set } = desktop_port('denied');
    render(<DesktopNotificationBanner port={port} isActive userId="u1" />);
    await screen.findByText('Параметры ОС');
    expect(screen.getByRole('status').textContent).toContain('В системе отключены уведомления для приложения.');
    set('granted');
    fireEvent.click(screen.getByText('Параметры ОС'));
    await waitFor(() => expect(screen.queryByRole('status')).toBeNull());
    expect(port.open_settings).toHaveBeenCalled();
  });

  it('for "default" asks for permission and says so when it is not given', async () => {
    const { port } = desktop_port('default', false);
    render(<DesktopNotificationBanner port={port} isActive userId="u1" />);
    fireEvent.click(await screen.findByText('Включить'));
    await screen.findByText(/Не удалось получить разрешение\./);
  });

  it('stays hidden when granted, inactive, or dismissed with "Позже"', async () => {
    const granted = desktop_port('granted');
    const { unmount } = render(<DesktopNotificationBanner port={granted.port} isActive userId="u1" />);
    await waitFor(() => expect(granted.port.permission_state).toHaveBeenCalled());
    expect(screen.queryByRole('status')).toBeNull();
    unmount();

    const asked = desktop_port('default');
    const view = render(<DesktopNotificationBanner port={asked.port} isActive userId="u1" />);
    fireEvent.click(await screen.findByText('Позже'));
    expect(screen.queryByRole('status')).toBeNull();
    expect(localStorage.getItem('quen_desktop_notif_banner_dismissed')).toBe('1');
    view.unmount();
    render(<DesktopNotificationBanner port={asked.port} isActive userId="u1" />);
    await act(async () => {});
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('reads the state again when the window gains focus', async () => {
    const { port, set } = desktop_port('default');
    render(<DesktopNotificationBanner port={port} isActive userId="u1" />);
    await screen.findByText('Включить');
    set('granted');
    await act(async () => void window.dispatchEvent(new Event('focus')));
    await waitFor(() => expect(screen.queryByRole('status')).toBeNull());
  });
});

describe('test notification', () => {
  function Probe({ port, active }: { port: DesktopNotificationPort; active: boolean }) {
    useDesktopTestToast(port, active, 'u1');
    return null;
  }

  it('after 1.2 s asks for permission and hands the test notification over, unless already granted', async () => {
    vi.useFakeTimers();
    const { port } = desktop_port('default', true);
    render(<Probe port={port} active />);
    await act(async () => vi.advanceTimersByTime(1199));
    expect(port.permission_state).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(1));
    expect(port.request_permission).toHaveBeenCalled();
    expect(port.notify_if_allowed).toHaveBeenCalledWith('ZEV', 'Тестовое уведомление — так ОС добавляет приложение в список уведомлений.');

    const granted = desktop_port('granted');
    render(<Probe port={granted.port} active />);
    await act(async () => vi.advanceTimersByTime(1200));
    expect(granted.port.notify_if_allowed).not.toHaveBeenCalled();
  });

  it('does nothing when the session is left before the delay', async () => {
    vi.useFakeTimers();
    const { port } = desktop_port('default', true);
    const view = render(<Probe port={port} active />);
    view.rerender(<Probe port={port} active={false} />);
    await act(async () => vi.advanceTimersByTime(5000));
    expect(port.permission_state).not.toHaveBeenCalled();
  });
});

describe('web push banner', () => {
  function push_port(patch: Partial<WebPushPort> = {}): WebPushPort {
    return {
      server_configured: vi.fn(async () => true),
      browser_supported: () => true,
      permission: () => 'default',
      enable: vi.fn(async () => ({ ok: true, message: '' })),
      ...patch,
    };
  }

  it('enables push and then stays hidden for good', async () => {
    const port = push_port();
    render(<WebPushBanner port={port} isActive userId="u1" />);
    fireEvent.click(await screen.findByText('Включить'));
    await waitFor(() => expect(screen.queryByRole('status')).toBeNull());
    expect(localStorage.getItem('quen_push_banner_dismissed')).toBe('1');
  });

  it('shows the returned message when subscribing fails', async () => {
    render(<WebPushBanner port={push_port({ enable: async () => ({ ok: false, message: 'нет ключа' }) })} isActive userId="u1" />);
    fireEvent.click(await screen.findByText('Включить'));
    await screen.findByText(/нет ключа/);
  });

  it.each<[string, Partial<WebPushPort>]>([
    ['the server has no push', { server_configured: async () => false }],
    ['the browser cannot', { browser_supported: () => false }],
    ['the permission is decided', { permission: () => 'denied' }],
  ])('stays hidden when %s', async (_name, patch) => {
    const port = push_port(patch);
    render(<WebPushBanner port={port} isActive userId="u1" />);
    await act(async () => {});
    expect(screen.queryByRole('status')).toBeNull();
  });
});
