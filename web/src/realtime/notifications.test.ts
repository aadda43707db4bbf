// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { create_fake_host, type FakeHost } from '../host';

type Notifications = typeof import('./notifications');
let host: FakeHost | null = null;

afterEach(() => {
  host?.uninstall();
  host = null;
  delete (window as { __ZEV_OS__?: unknown }).__ZEV_OS__;
  vi.unstubAllGlobals();
});

/** A fresh module per test: the platform answer is kept for the page's life. */
async function load(): Promise<Notifications> {
  vi.resetModules();
  return import('./notifications');
}

function in_host(granted: boolean, platform = 'linux') {
  (window as { __ZEV_OS__?: unknown }).__ZEV_OS__ = { platform, family: 'unix', arch: 'x86_64', version: '', locale: null };
  host = create_fake_host()
    .on('plugin:notification|is_permission_granted', () => granted)
    .on('plugin:notification|request_permission', () => 'granted')
    .on('plugin:notification|notify', () => null)
    .on('show_windows_toast_and_handle_activation', () => null)
    .on('open_os_notification_settings', () => null)
    .install();
  return host;
}

describe('desktop notifications', () => {
  it.each([
    ['outside the desktop host', null, 'default', 'denied'],
    ['granted by the host', true, 'default', 'granted'],
    ['refused by the web view', false, 'denied', 'denied'],
    ['not asked yet', false, 'default', 'default'],
  ] as const)('reads the permission %s', async (_name, granted, webView, expected) => {
    if (granted !== null) in_host(granted);
    vi.stubGlobal('Notification', { permission: webView });
    const notifications = await load();
    expect(await notifications.notification_permission_state()).toBe(expected);
  });

  it('shows a notification only with the permission, through the toast command on Windows', async () => {
    const denied = in_host(false);
    let notifications = await load();
    await notifications.notify_if_allowed('ZEV', 'тест');
    expect(denied.calls.map((call) => call.command)).toEqual(['plugin:notification|is_permission_granted']);
    denied.uninstall();

    const linux = in_host(true);
    notifications = await load();
    await notifications.notify_if_allowed('ZEV', 'тест');
    expect(linux.calls.at(-1)).toEqual({ command: 'plugin:notification|notify', args: { title: 'ZEV', body: 'тест' } });
    linux.uninstall();

    const windows = in_host(true, 'windows');
    notifications = await load();
    await notifications.notify_if_allowed('ZEV');
    expect(windows.calls.at(-1)).toEqual({ command: 'show_windows_toast_and_handle_activation', args: { title: 'ZEV', body: '' } });
  });

  it('asks the host for the permission only when it is not granted yet', async () => {
    const fake = in_host(false);
    const notifications = await load();
    expect(await notifications.request_notification_permission()).toBe(true);
    expect(fake.calls.map((call) => call.command)).toContain('plugin:notification|request_permission');
  });

  it('opens the system settings in the host and ignores a failure', async () => {
    const fake = in_host(false).on('open_os_notification_settings', () => {
      throw 'program not found';
    });
    const notifications = await load();
    await expect(notifications.open_notification_settings()).resolves.toBeUndefined();
    expect(fake.calls.at(-1)?.command).toBe('open_os_notification_settings');
  });
});
