// The one number the client shows outside its window: the unread total in the tray tooltip, on
// the taskbar button and as the application badge. Each of them acts only where it exists.
import { set_app_badge, set_taskbar_badge, update_tray_unread } from '../shell';

export type UnreadBadges = {
  tray(count: number): Promise<void>;
  taskbar(count: number): Promise<void>;
  app(count: number): Promise<void>;
};

const pageBadges: UnreadBadges = { tray: update_tray_unread, taskbar: set_taskbar_badge, app: set_app_badge };

export function show_unread_total(total: number, badges: UnreadBadges = pageBadges): void {
  void badges.tray(total).catch(() => undefined);
  void badges.taskbar(total).catch(() => undefined);
  void badges.app(total).catch(() => undefined);
}
