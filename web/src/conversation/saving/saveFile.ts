// Saving a received file or a text to the user's disk, by platform: the desktop host's save
// dialog and file service, a browser's share sheet or download, the mobile host's share sheet.
import { bytes_to_base64 } from '../../host';
import { current_platform, save_dialog, write_file } from '../core';
import { mobile_plugins, type MobileFiles, type MobileShare } from './mobileShare';

export type SaveResult =
  | { kind: 'cancelled' }
  | { kind: 'desktop'; hint: string }
  | { kind: 'web' }
  | { kind: 'web_webShare'; hint: string }
  | { kind: 'native'; hint: string };

export type SaveDeps = {
  platform(): 'desktop' | 'web' | 'ios' | 'android';
  save_dialog(options: { title: string; defaultPath: string }): Promise<string | null>;
  write_file(path: string, bytes: Uint8Array): Promise<void>;
  fetch_blob(url: string): Promise<Blob>;
  is_narrow(): boolean;
  /** The page's share function when it can share this file. */
  share_for(file: File): ((data: { files: File[] }) => Promise<void>) | null;
  download(blob: Blob, name: string): void;
  mobile(): { files: MobileFiles; share: MobileShare };
  now(): number;
  random_suffix(): string;
};

const SHARE_HINT =
  'В меню «Поделиться» выберите «Сохранить изображение», «Файлы», «Загрузки» или другое приложение — так файл попадёт в галерею или в нужное место.';
const NARROW_QUERY = '(max-width: 923px)';

/** Characters that no file system accepts in a name become "_"; an empty name is "download". */
export function clean_file_name(name: string): string {
  const cleaned = name.replace(/[/\\?*:|"<>]/g, '_').trim();
  return cleaned || 'download';
}

function error_message(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function is_web_share_abort(error: unknown): boolean {
  if (error instanceof Error && error.name === 'AbortError') return true;
  const message = error_message(error).toLowerCase();
  return /abort|cancel|canceled|cancelled|dismiss/.test(message) || /user.*share/.test(message);
}

function is_native_share_cancel(error: unknown): boolean {
  return /cancel|canceled|cancelled|dismiss|abort|user did not share/i.test(error_message(error));
}

function native_hint(platform: 'ios' | 'android', name: string): string {
  if (platform === 'android') {
    return `В меню «Поделиться» выберите приложение «Галерея», «Google Фото», «Файлы» или другое — так фото или файл окажется в галерее или в нужной папке. Имя: «${name}».`;
  }
  return `В меню выберите «Сохранить изображение», «Файлы» или другое приложение. Имя: «${name}».`;
}

async function blob_to_base64(blob: Blob): Promise<string> {
  return bytes_to_base64(new Uint8Array(await blob.arrayBuffer()));
}

async function save_blob_in_browser(blob: Blob, name: string, deps: SaveDeps): Promise<SaveResult> {
  if (deps.is_narrow()) {
    const file = new File([blob], name, { type: blob.type || 'application/octet-stream' });
    const share = deps.share_for(file);
    if (share) {
      try {
        await share({ files: [file] });
        return { kind: 'web_webShare', hint: SHARE_HINT };
      } catch (error) {
        if (is_web_share_abort(error)) return { kind: 'cancelled' };
      }
    }
  }
  deps.download(blob, name);
  return { kind: 'web' };
}

async function save_blob_natively(blob: Blob, name: string, platform: 'ios' | 'android', deps: SaveDeps): Promise<SaveResult> {
  const { files, share } = deps.mobile();
  const path = `ZEV/stash/${deps.now()}_${deps.random_suffix()}_${name}`;
  const { uri } = await files.writeFile({ path, data: await blob_to_base64(blob), directory: 'CACHE', recursive: true });
  try {
    await share.share({ title: name, files: [uri], dialogTitle: 'Сохранить или отправить' });
  } catch (error) {
    if (is_native_share_cancel(error)) return { kind: 'cancelled' };
    throw error;
  }
  return { kind: 'native', hint: native_hint(platform, name) };
}

async function save_by_platform(name: string, bytes: () => Promise<Blob>, deps: SaveDeps): Promise<SaveResult> {
  const platform = deps.platform();
  if (platform === 'desktop') {
    const path = await deps.save_dialog({ title: 'Сохранить файл', defaultPath: name });
    if (!path) return { kind: 'cancelled' };
    const blob = await bytes();
    await deps.write_file(path, new Uint8Array(await blob.arrayBuffer()));
    return { kind: 'desktop', hint: `Файл сохранён: ${path}` };
  }
  const blob = await bytes();
  if (platform === 'web') return save_blob_in_browser(blob, name, deps);
  return save_blob_natively(blob, name, platform, deps);
}

export function save_file_from_url(url: string, fileName: string, deps: SaveDeps = live_save_deps): Promise<SaveResult> {
  return save_by_platform(clean_file_name(fileName), () => deps.fetch_blob(url), deps);
}

export function save_text_file(fileName: string, text: string, deps: SaveDeps = live_save_deps): Promise<SaveResult> {
  const blob = new Blob([new TextEncoder().encode(text)], { type: 'application/json;charset=utf-8' });
  return save_by_platform(clean_file_name(fileName), async () => blob, deps);
}

export const live_save_deps: SaveDeps = {
  platform: () => current_platform(),
  save_dialog: (options) => save_dialog(options),
  write_file: (path, bytes) => write_file(path, bytes),
  async fetch_blob(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    return response.blob();
  },
  is_narrow: () => typeof window !== 'undefined' && window.matchMedia?.(NARROW_QUERY).matches === true,
  share_for(file) {
    const nav = typeof navigator === 'undefined' ? undefined : navigator;
    if (!nav?.share || !nav.canShare) return null;
    try {
      return nav.canShare({ files: [file] }) ? (data) => nav.share(data) : null;
    } catch {
      return null;
    }
  },
  download(blob, name) {
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.rel = 'noopener';
    document.body.appendChild(link);
    link.click();
    link.remove();
    // The click starts the download synchronously; the URL can go once the event loop turns.
    setTimeout(() => URL.revokeObjectURL(url), 0);
  },
  mobile: () => mobile_plugins(),
  now: () => Date.now(),
  random_suffix: () => Math.random().toString(36).slice(2, 10).padEnd(8, '0'),
};
