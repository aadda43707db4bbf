// What may be attached, and under which name and type. Executables that Windows runs on a double
// click are refused by extension and by type; installers the user may want to pass on (exe, apk)
// are let through only with a type that matches them.

/** The largest attachment, in bytes (25 MiB). */
export const MAX_ATTACHMENT_BYTES = 26_214_400;

export const REFUSED_TYPE_TEXT = 'Этот тип файла не разрешён';
export const EMPTY_FILE_TEXT = 'Пустой файл';
export const TOO_LARGE_TEXT = 'Файл слишком большой';

const REFUSED_EXTENSIONS = new Set([
  'dll', 'bat', 'cmd', 'com', 'scr', 'pif', 'msi', 'msp', 'msc', 'hta', 'vbs', 'vbe', 'wsf', 'wsh', 'ps1',
  'psm1', 'psd1', 'psc1', 'cpl', 'reg', 'lnk', 'gadget', 'app', 'sh', 'bash', 'zsh', 'fish',
]);

const EXE_TYPES = new Set([
  'application/x-msdownload',
  'application/vnd.microsoft.portable-executable',
  'application/x-msdos-program',
  'application/octet-stream',
]);

const APK_TYPES = new Set(['application/vnd.android.package-archive', 'application/java-archive', 'application/octet-stream']);

const REFUSED_TYPES = new Set([
  'application/x-msdownload',
  'application/x-msdos-program',
  'application/x-executable',
  'application/x-msi',
  'application/x-ms-shortcut',
  'application/x-sh',
  'application/x-shellscript',
  'text/javascript',
  'application/javascript',
  'application/x-javascript',
  'application/java-archive',
]);

const REFUSED_TYPE_PREFIXES = [
  'application/x-ms',
  'application/vnd.microsoft.portable-executable',
  'text/javascript',
  'application/javascript',
];

const MAX_NAME_CHARS = 200;
const MAX_TYPE_CHARS = 128;

/** The part after the last "." of the name without folders, lower-cased; null without one. */
export function file_extension(name: string): string | null {
  const base = name.split(/[\\/]/).pop() ?? '';
  const dot = base.lastIndexOf('.');
  if (dot < 0 || dot === base.length - 1) return null;
  return base.slice(dot + 1).toLowerCase();
}

/** A name safe to show and store: no folders, no control characters, at most 200 characters. */
export function clean_attachment_name(name: string): string {
  // eslint-disable-next-line no-control-regex
  let cleaned = (name.split(/[\\/]/).pop() ?? '').replace(/\u0000/g, '').trim();
  if (cleaned === '.' || cleaned === '..') cleaned = 'file';
  // eslint-disable-next-line no-control-regex
  cleaned = cleaned.replace(/[\u0000-\u001f\u007f]/g, '');
  cleaned = Array.from(cleaned).slice(0, MAX_NAME_CHARS).join('');
  return cleaned || 'file';
}

/** The declared type trimmed and cut, or "application/octet-stream" when there is none. */
export function clean_attachment_type(type: string | null | undefined): string {
  const trimmed = (type ?? '').trim().slice(0, MAX_TYPE_CHARS);
  return trimmed || 'application/octet-stream';
}

/** Whether a file of this name and declared type may be attached (the type as the file gave it). */
export function is_attachment_allowed(name: string, type: string): boolean {
  const extension = file_extension(name);
  if (extension && REFUSED_EXTENSIONS.has(extension)) return false;
  const lower = type.trim().toLowerCase();
  if (extension === 'exe' && EXE_TYPES.has(lower)) return true;
  if (extension === 'apk' && APK_TYPES.has(lower)) return true;
  if (!lower) return true;
  if (REFUSED_TYPES.has(lower)) return false;
  return !REFUSED_TYPE_PREFIXES.some((prefix) => lower.startsWith(prefix));
}

const VIDEO_EXTENSIONS = new Set(['mp4', 'webm', 'mov', 'mkv', 'm4v', '3gp', 'avi', 'mpeg', 'mpg', 'ogv']);

export function is_video_file(name: string, type: string): boolean {
  if (type.toLowerCase().startsWith('video/')) return true;
  const extension = file_extension(name);
  return extension !== null && VIDEO_EXTENSIONS.has(extension);
}

const IMAGE_EXTENSIONS = new Set(['jpg', 'jpeg', 'png', 'gif', 'webp', 'bmp', 'avif', 'ico', 'tif', 'tiff', 'heic', 'heif']);

export function is_image_name_or_type(name: string, type: string): boolean {
  if (type.startsWith('image/')) return true;
  const extension = file_extension(name);
  return extension !== null && IMAGE_EXTENSIONS.has(extension);
}

/** Fails with the size texts; the bytes themselves are fine. */
export function check_attachment_size(byteLength: number): void {
  if (byteLength === 0) throw new Error(EMPTY_FILE_TEXT);
  if (byteLength > MAX_ATTACHMENT_BYTES) throw new Error(TOO_LARGE_TEXT);
}

/** The name with its last extension replaced (or added): "clip.mov" → "clip.mp4". */
export function replace_extension(name: string, extension: string): string {
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name;
  return `${stem}.${extension}`;
}
