// Interface sounds and their switches. Sounds never report failures: a browser that refuses to
// play before the first user gesture simply stays silent.

import { raise_app_event } from './appEvents';

export type UiSound = 'notification' | 'messageIn' | 'messageSent' | 'uploadSuccess' | 'error';

export type SoundSettings = {
  enabled: boolean;
  messageIn: boolean;
  messageSent: boolean;
  notification: boolean;
  uploadSuccess: boolean;
  error: boolean;
};

export const SOUND_SETTINGS_KEY = 'quen-ui-sound-settings-v1';

export const DEFAULT_SOUND_SETTINGS: Readonly<SoundSettings> = Object.freeze({
  enabled: true,
  messageIn: true,
  messageSent: true,
  notification: true,
  uploadSuccess: true,
  error: true,
});

export const SOUND_FILES: Readonly<Record<UiSound, string>> = Object.freeze({
  notification: '/sounds/Notification.m4a',
  messageIn: '/sounds/MessageIn.m4a',
  messageSent: '/sounds/MessageSent.m4a',
  uploadSuccess: '/sounds/UploadSuccess.m4a',
  error: '/sounds/Error.m4a',
});

function normalize(value: Partial<Record<keyof SoundSettings, unknown>>): SoundSettings {
  const result = { ...DEFAULT_SOUND_SETTINGS };
  for (const key of Object.keys(DEFAULT_SOUND_SETTINGS) as (keyof SoundSettings)[]) {
    if (key in value) result[key] = Boolean(value[key]);
  }
  return result;
}

export function read_sound_settings(): SoundSettings {
  try {
    const parsed: unknown = JSON.parse(window.localStorage.getItem(SOUND_SETTINGS_KEY) ?? '{}');
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed)
      ? normalize(parsed as Record<string, unknown>)
      : { ...DEFAULT_SOUND_SETTINGS };
  } catch {
    return { ...DEFAULT_SOUND_SETTINGS };
  }
}

/** Lays the change over the current settings and stores them; a failing write throws. */
export function save_sound_settings(change: Partial<SoundSettings>): SoundSettings {
  const next = normalize({ ...read_sound_settings(), ...change });
  window.localStorage.setItem(SOUND_SETTINGS_KEY, JSON.stringify(next));
  raise_app_event('quen-ui-sound-settings', null);
  return next;
}

function start(sound: string): void {
  const file = (SOUND_FILES as Record<string, string | undefined>)[sound];
  if (!file) return;
  try {
    const audio = new Audio(file);
    void audio.play()?.catch(() => undefined);
  } catch {
    // No audio support: stay silent.
  }
}

export function play_ui_sound(sound: UiSound | string): void {
  const settings = read_sound_settings();
  if (!settings.enabled) return;
  const own = (settings as Record<string, boolean | undefined>)[sound];
  if (own === false) return;
  start(sound);
}

/** Plays whatever the switches say (the settings panel's samples). */
export function preview_ui_sound(sound: UiSound | string): void {
  start(sound);
}
