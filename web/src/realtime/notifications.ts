// The operating system's notifications as the desktop host offers them: the permission, the
// notification itself (the host's toast command on Windows, its notification service elsewhere)
// and the system's settings. Outside the desktop host nothing here shows anything.
import {
  is_notification_permission_granted,
  open_os_notification_settings,
  os_info,
  request_notification_permission as ask_host_permission,
  send_notification,
  show_windows_toast,
} from '../host';
import { is_desktop_shell } from '../shell';

export type NotificationPermissionState = 'granted' | 'denied' | 'default';

let isWindows: boolean | null = null;

/** Asked once per page: the host injects its platform before the page runs. */
function on_windows(): boolean {
  isWindows ??= os_info()?.platform === 'windows';
  return isWindows;
}

export async function has_notification_permission(): Promise<boolean> {
  if (!is_desktop_shell()) return false;
  return is_notification_permission_granted();
}

export async function notification_permission_state(): Promise<NotificationPermissionState> {
  if (!is_desktop_shell()) return 'denied';
  if (await has_notification_permission()) return 'granted';
  const own = typeof Notification === 'undefined' ? 'default' : Notification.permission;
  return own === 'denied' ? 'denied' : 'default';
}

/** True when the permission is granted afterwards. */
export async function request_notification_permission(): Promise<boolean> {
  if (!is_desktop_shell()) return false;
  if (await has_notification_permission()) return true;
  return (await ask_host_permission()) === 'granted';
}

export async function show_os_notification(title: string, body: string): Promise<void> {
  if (on_windows()) await show_windows_toast(title, body);
  else await send_notification({ title, body });
}

/** Shows the notification only in the desktop host and only with the permission granted. */
export async function notify_if_allowed(title: string, body = ''): Promise<void> {
  if (!is_desktop_shell() || !(await has_notification_permission())) return;
  await show_os_notification(title, body);
}

/** Failures are ignored: the settings are a convenience. */
export async function open_notification_settings(): Promise<void> {
  if (!is_desktop_shell()) return;
  await open_os_notification_settings().catch(() => undefined);
}
