// The unread count as the overlay icon of the main window's taskbar button. Only the desktop host
// on Windows has such an overlay; elsewhere the host shows the count through the tray and the
// desktop's launcher instead (set_tray_unread).
import { image_from_bytes, main_window, type HostImage } from '../../host';
import { is_desktop_shell } from '../platform';
import { draw_badge_png } from './badgePng';
import { newest_wins } from './newestWins';

export type TaskbarBadgeEnv = {
  isDesktop(): boolean;
  userAgent(): string;
  drawPng(count: number): Promise<Uint8Array>;
  imageFromBytes(bytes: Uint8Array): Promise<HostImage>;
  setOverlayIcon(image: HostImage | null): Promise<void>;
  warn(message: string, error: unknown): void;
};

const pageEnv: TaskbarBadgeEnv = {
  isDesktop: is_desktop_shell,
  userAgent: () => (typeof navigator === 'undefined' ? '' : navigator.userAgent),
  drawPng: (count) => draw_badge_png(count),
  imageFromBytes: image_from_bytes,
  setOverlayIcon: main_window.set_overlay_icon,
  warn: (message, error) => console.warn(message, error),
};

export const OVERLAY_FAILED_TEXT = '[desktopTaskbarOverlay] setOverlayIcon failed';

/** One badge per page: its failures are reported once, its updates applied one at a time. */
export function create_taskbar_badge(env: TaskbarBadgeEnv = pageEnv) {
  let hasWarned = false;

  const apply = async (count: number) => {
    try {
      if (count <= 0) {
        await env.setOverlayIcon(null);
        return;
      }
      const image = await env.imageFromBytes(await env.drawPng(count));
      try {
        await env.setOverlayIcon(image);
      } finally {
        // The host copies the picture into the icon; the image itself is no longer needed.
        void image.close().catch(() => undefined);
      }
    } catch (error) {
      if (!hasWarned) env.warn(OVERLAY_FAILED_TEXT, error);
      hasWarned = true;
    }
  };
  const queue = newest_wins(apply);

  return {
    set(count: number): Promise<void> {
      if (!env.isDesktop() || !/windows/i.test(env.userAgent())) return Promise.resolve();
      return queue.push(count);
    },
  };
}

const pageBadge = create_taskbar_badge();

export function set_taskbar_badge(count: number): Promise<void> {
  return pageBadge.set(count);
}
