import { invoke, listen } from './bridge';
import { bytes_to_base64 } from './bytes';

/** Raised by the host whenever the main window's size or state changes (maximise included). */
export const WINDOW_RESIZE_EVENT = 'zev://resize';

/**
 * Marks a drag area of the frameless window: pressing on an element with this attribute moves
 * the window and a double click toggles maximise; the value "false" exempts an element (and
 * everything inside it) from an enclosing area.
 */
export const DRAG_REGION_ATTRIBUTE = 'data-zev-drag-region';

export type WindowSize = { width: number; height: number };

/** An image held by the host (for the overlay badge); release it with close(). */
export type HostImage = { readonly rid: number; close(): Promise<void> };

export async function close_resource(rid: number): Promise<void> {
  await invoke('plugin:resources|close', { rid });
}

export async function image_from_bytes(bytes: Uint8Array | ArrayBuffer): Promise<HostImage> {
  const rid = await invoke<number>('plugin:image|from_bytes', { bytes: bytes_to_base64(bytes) });
  return { rid, close: () => close_resource(rid) };
}

/** The window "main" (the only window of the desktop host). */
export const main_window = {
  is_maximized: () => invoke<boolean>('plugin:window|is_maximized'),
  minimize: () => invoke<null>('plugin:window|minimize').then(() => undefined),
  toggle_maximize: () => invoke<null>('plugin:window|toggle_maximize').then(() => undefined),
  /** Asks to close; the host hides the window to the tray. */
  close: () => invoke<null>('plugin:window|close').then(() => undefined),
  /** A badge over the taskbar icon, or none. */
  set_overlay_icon: (image: HostImage | null) =>
    invoke<null>('plugin:window|set_overlay_icon', { value: image ? image.rid : null }).then(() => undefined),
  on_resized: (handler: (size: WindowSize) => void) => listen<WindowSize>(WINDOW_RESIZE_EVENT, (size) => handler(size)),
};
