// The attachment cache's size limit, which the settings panel edits.

export const ATTACHMENT_CACHE_SETTINGS_KEY = 'quen-attachment-cache-settings-v1';
export const ATTACHMENT_CACHE_SETTINGS_EVENT = 'quen-attachment-cache-settings';
export const DEFAULT_CACHE_MAX_MB = 200;
const MIN_CACHE_MB = 50;
const MAX_CACHE_MB = 1000;
export const MB = 1_048_576;
/** The attachment size limit of uploads: a bigger row could never have been sent. */
export const ATTACHMENT_ROW_LIMIT_BYTES = 25 * MB;
export const ATTACHMENT_ROW_LIMIT_MB = Math.ceil(ATTACHMENT_ROW_LIMIT_BYTES / MB);

export type AttachmentCacheSettings = { maxTotalMb: number };

function clamp_mb(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return DEFAULT_CACHE_MAX_MB;
  return Math.min(MAX_CACHE_MB, Math.max(MIN_CACHE_MB, Math.round(value)));
}

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function read_attachment_cache_settings(): AttachmentCacheSettings {
  try {
    const raw = storage()?.getItem(ATTACHMENT_CACHE_SETTINGS_KEY);
    const parsed: unknown = raw ? JSON.parse(raw) : null;
    const value = parsed && typeof parsed === 'object' ? (parsed as Record<string, unknown>).maxTotalMb : undefined;
    return { maxTotalMb: clamp_mb(value) };
  } catch {
    return { maxTotalMb: DEFAULT_CACHE_MAX_MB };
  }
}

export function write_attachment_cache_settings(change: Partial<AttachmentCacheSettings>): AttachmentCacheSettings {
  const next = { maxTotalMb: clamp_mb(change.maxTotalMb ?? read_attachment_cache_settings().maxTotalMb) };
  try {
    storage()?.setItem(ATTACHMENT_CACHE_SETTINGS_KEY, JSON.stringify(next));
  } catch {
    // A refused write keeps the limit for this page only.
  }
  if (typeof window !== 'undefined') window.dispatchEvent(new CustomEvent(ATTACHMENT_CACHE_SETTINGS_EVENT, { detail: next }));
  return next;
}

export function attachment_cache_limit_bytes(): number {
  return read_attachment_cache_settings().maxTotalMb * MB;
}
