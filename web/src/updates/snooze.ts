// "Позже" hides a banner for two hours of this browser session: session storage, so a new
// session checks again at once.
export const DESKTOP_SNOOZE_KEY = 'quen_desktop_update_banner_dismissed';
export const ANDROID_SNOOZE_KEY = 'quen_android_update_banner_dismissed';
export const SNOOZE_MS = 2 * 60 * 60 * 1000;

export type SnoozeStorage = Pick<Storage, 'getItem' | 'setItem'>;

function session_storage(): SnoozeStorage | null {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
}

/** "1" snoozes for the whole session; a decimal time in ms snoozes until then; anything else does not. */
export function is_snoozed(key: string, now: number, storage: SnoozeStorage | null = session_storage()): boolean {
  try {
    const value = storage?.getItem(key);
    if (value == null) return false;
    if (value === '1') return true;
    if (!/^\d+$/.test(value)) return false;
    return Number(value) > now;
  } catch {
    return false;
  }
}

export function snooze(key: string, now: number, storage: SnoozeStorage | null = session_storage()): void {
  try {
    storage?.setItem(key, String(now + SNOOZE_MS));
  } catch {
    // A full or locked storage only means the banner may come back sooner.
  }
}
