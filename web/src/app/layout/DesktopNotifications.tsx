// The desktop host's notification banner and its test notification, wired to the host's
// notification functions. Both act only in the desktop host, signed in, with an identity and an
// authenticated channel.
import { useMemo } from 'react';
import {
  notification_permission_state,
  notify_if_allowed,
  open_notification_settings,
  request_notification_permission,
  useRealtime,
} from '../../realtime';
import { useAuth } from '../../session/auth';
import { DesktopNotificationBanner, is_desktop_shell, useDesktopTestToast, type DesktopNotificationPort } from '../../shell';

const hostPort: DesktopNotificationPort = {
  permission_state: notification_permission_state,
  request_permission: request_notification_permission,
  open_settings: open_notification_settings,
  notify_if_allowed,
};

export function DesktopNotifications({ port = hostPort }: { port?: DesktopNotificationPort }) {
  const { identityRow } = useAuth();
  const { authenticated } = useRealtime();
  const isDesktop = useMemo(is_desktop_shell, []);
  const isActive = isDesktop && authenticated && identityRow !== null;
  const userId = identityRow?.userId ?? null;
  useDesktopTestToast(port, isActive, userId);
  return <DesktopNotificationBanner port={port} isActive={isActive} userId={userId} />;
}
