// The unread count in the tray tooltip, through the host's own command. The host also hands it to
// the desktop's launcher (the taskbar badge of Linux desktops).
import { set_tray_unread } from '../../host';
import { is_desktop_shell } from '../platform';
import { newest_wins } from './newestWins';

export type TrayUnreadEnv = { isDesktop(): boolean; setTrayUnread(count: number): Promise<void> };

export function create_tray_unread(env: TrayUnreadEnv = { isDesktop: is_desktop_shell, setTrayUnread: set_tray_unread }) {
  const queue = newest_wins((count: number) => env.setTrayUnread(count).catch(() => undefined));
  return {
    update(count: number): Promise<void> {
      if (!env.isDesktop()) return Promise.resolve();
      // The host takes an unsigned 32-bit count and refuses anything else.
      return queue.push(Math.min(Math.max(0, Math.trunc(count)), 0xffffffff));
    },
  };
}

const pageTray = create_tray_unread();

export function update_tray_unread(count: number): Promise<void> {
  return pageTray.update(count);
}
