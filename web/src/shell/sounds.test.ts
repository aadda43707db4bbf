// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { play_ui_sound, preview_ui_sound, read_sound_settings, save_sound_settings, DEFAULT_SOUND_SETTINGS } from './sounds';

const played: string[] = [];

beforeEach(() => {
  localStorage.clear();
  played.length = 0;
  // jsdom has no media playback; a stand-in records what would have played.
  vi.stubGlobal(
    'Audio',
    class {
      constructor(readonly src: string) {}
      play() {
        played.push(this.src);
        return Promise.reject(new Error('NotAllowedError: no user gesture yet'));
      }
    },
  );
});

afterEach(() => vi.unstubAllGlobals());

describe('sound settings', () => {
  it.each([
    ['nothing stored', null, DEFAULT_SOUND_SETTINGS],
    ['unparsable text', '{oops', DEFAULT_SOUND_SETTINGS],
    ['an array', '[1,2]', DEFAULT_SOUND_SETTINGS],
    ['a partial record', '{"messageIn":false}', { ...DEFAULT_SOUND_SETTINGS, messageIn: false }],
    ['truthy values', '{"enabled":0,"error":"yes"}', { ...DEFAULT_SOUND_SETTINGS, enabled: false, error: true }],
  ])('%s reads as the normalised settings', (_label, stored, expected) => {
    if (stored !== null) localStorage.setItem('quen-ui-sound-settings-v1', stored);
    expect(read_sound_settings()).toEqual(expected);
  });

  it('saving lays the change over the stored settings and tells listeners', () => {
    let told = 0;
    const listener = () => (told += 1);
    window.addEventListener('quen-ui-sound-settings', listener);
    save_sound_settings({ messageIn: false });
    const result = save_sound_settings({ error: false });
    window.removeEventListener('quen-ui-sound-settings', listener);
    expect(result).toEqual({ ...DEFAULT_SOUND_SETTINGS, messageIn: false, error: false });
    expect(JSON.parse(localStorage.getItem('quen-ui-sound-settings-v1')!)).toEqual(result);
    expect(told).toBe(2);
  });
});

describe('playing sounds', () => {
  it('plays the sound file when both switches are on and swallows a refusal', async () => {
    play_ui_sound('messageSent');
    await Promise.resolve();
    expect(played).toEqual(['/sounds/MessageSent.m4a']);
  });

  it('the master switch silences every sound, the preview still plays', () => {
    save_sound_settings({ enabled: false, notification: true });
    play_ui_sound('notification');
    expect(played).toEqual([]);
    preview_ui_sound('messageIn');
    expect(played).toEqual(['/sounds/MessageIn.m4a']);
  });

  it('a sound whose own switch is off stays silent, others play', () => {
    save_sound_settings({ uploadSuccess: false });
    play_ui_sound('uploadSuccess');
    play_ui_sound('error');
    expect(played).toEqual(['/sounds/Error.m4a']);
  });

  it('a sound without a file plays nothing', () => {
    play_ui_sound('fanfare');
    expect(played).toEqual([]);
  });
});
