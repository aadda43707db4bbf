// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import {
  ICON_EMOJI_KEYS,
  MEDIA_PICKER_TAB_KEY,
  RECENT_EMOJI_KEY,
  icon_emoji_label,
  is_tinted_sticker_pack,
  is_valid_sticker,
  ordered_icon_keys,
  picker_sticker_packs,
  push_recent_icon_key,
  read_picker_tab,
  read_recent_icon_keys,
  sticker_label,
  sticker_picture_path,
  PICKER_ICON_KEYS,
} from './catalogue';

describe('sticker catalogue', () => {
  it.each([
    ['tavrick_Y2K', 'falling_star', true, 'Комета', '/stickers/tavrick_Y2K/comet.svg'],
    ['tavrick_Y2K', 'star_filled', true, 'Звезда', '/stickers/tavrick_Y2K/star.svg'],
    ['tavrick_Y2K', 'wave', false, 'Стикер', null],
    ['tavrick_default', 'wave', true, 'Привет', '/stickers/tavrick_default/wave.svg'],
    ['tavrick_default', 'falling_star', false, 'Стикер', null],
    ['nope', 'wave', false, 'Стикер', null],
  ])('%s/%s', (pack, id, valid, label, path) => {
    expect(is_valid_sticker(pack, id)).toBe(valid);
    expect(sticker_label(pack, id)).toBe(label);
    expect(sticker_picture_path(pack, id)).toBe(path);
  });

  it('offers only the tinted Y2K pack in the picker', () => {
    const packs = picker_sticker_packs();
    expect(packs.map((p) => [p.id, p.title])).toEqual([['tavrick_Y2K', 'Y2K']]);
    expect(packs[0].stickers).toHaveLength(21);
    expect(is_tinted_sticker_pack('tavrick_Y2K')).toBe(true);
    expect(is_tinted_sticker_pack('tavrick_default')).toBe(false);
  });
});

describe('icon emoji', () => {
  it('holds 67 keys and labels the unnamed ones from their key', () => {
    expect(new Set(ICON_EMOJI_KEYS).size).toBe(67);
    expect(icon_emoji_label('alarm-clock')).toBe('Alarm Clock');
    expect(icon_emoji_label('trash-2')).toBe('Trash 2');
    expect(icon_emoji_label('heart-crack')).toBe('Разбитое сердце');
  });
});

describe('picker memory', () => {
  beforeEach(() => localStorage.clear());

  it('reads an unknown tab as emoji', () => {
    localStorage.setItem(MEDIA_PICKER_TAB_KEY, 'gif');
    expect(read_picker_tab()).toBe('emoji');
    localStorage.setItem(MEDIA_PICKER_TAB_KEY, 'sticker');
    expect(read_picker_tab()).toBe('sticker');
  });

  it('keeps 24 recent keys, most recent first, without duplicates or unknown keys', () => {
    for (const key of ICON_EMOJI_KEYS.slice(0, 30)) push_recent_icon_key(key);
    push_recent_icon_key(ICON_EMOJI_KEYS[10]);
    const recent = read_recent_icon_keys();
    expect(recent).toHaveLength(24);
    expect(recent[0]).toBe(ICON_EMOJI_KEYS[10]);
    expect(recent[1]).toBe(ICON_EMOJI_KEYS[29]);
    expect(push_recent_icon_key('unicorn')).toEqual(recent);
  });

  it('drops unknown stored keys and puts recent keys first in the ordered list', () => {
    localStorage.setItem(RECENT_EMOJI_KEY, JSON.stringify(['unicorn', 'skull', 'anchor', 'skull']));
    expect(read_recent_icon_keys()).toEqual(['skull', 'anchor']);
    const ordered = ordered_icon_keys();
    expect(ordered.slice(0, 3)).toEqual(['skull', 'anchor', 'accessibility']);
    expect(ordered).toHaveLength(67);
    localStorage.setItem(RECENT_EMOJI_KEY, '{broken');
    expect(read_recent_icon_keys()).toEqual([]);
  });
});

describe('icons a topic or vault may take', () => {
  it('never offer the vault glyph', () => {
    expect(PICKER_ICON_KEYS).not.toContain('vault');
    expect(PICKER_ICON_KEYS.length).toBeGreaterThan(50);
  });
});
