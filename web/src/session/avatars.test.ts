import { describe, expect, it } from 'vitest';
import { avatar_urls_for, normalize_avatar_urls, pick_avatar_url } from './avatars';

describe('avatar URLs', () => {
  it('falls back to avatar_url when the four URLs are blank', () => {
    expect(normalize_avatar_urls({ original_url: ' ', original_list_url: '', terminal_url: null }, 'https://cdn.example/a.png')).toEqual({
      original_url: 'https://cdn.example/a.png',
      original_list_url: 'https://cdn.example/a.png',
      terminal_url: 'https://cdn.example/a.png',
      terminal_list_url: 'https://cdn.example/a.png',
    });
    expect(normalize_avatar_urls(null, '  ')).toBeNull();
  });

  it('drops values that are neither absolute http(s) nor service paths', () => {
    const urls = normalize_avatar_urls({ original_url: 'javascript:alert(1)', terminal_url: 'https://x.example/t.png' }, null);
    expect(urls?.original_url).toBeNull();
    expect(urls?.terminal_url).toBe('https://x.example/t.png');
  });

  it.each([
    ['list', { original_url: 'o', original_list_url: null, terminal_url: null, terminal_list_url: 'tl' }, 'o', 'tl'],
    ['full', { original_url: 'o', original_list_url: 'ol', terminal_url: 't', terminal_list_url: 'tl' }, 'o', 't'],
    ['list', { original_url: null, original_list_url: null, terminal_url: 't', terminal_list_url: null }, 't', null],
    ['full', { original_url: 'same', original_list_url: null, terminal_url: 'same', terminal_list_url: null }, 'same', null],
  ] as const)('a %s pick of %o gives %s then %s', (kind, urls, primary, fallback) => {
    expect(pick_avatar_url(urls, kind)).toEqual({ primary, fallback });
  });

  it('gives the AI bots their fixed pictures', () => {
    expect(avatar_urls_for({ from_id: '00000000-0000-4000-8000-000000000002', avatar_url: 'https://x/y.png' }, 'list')).toEqual({
      primary: '/avatars/virt.jpg',
      fallback: null,
    });
    expect(avatar_urls_for({ user_id: 'u1', avatar_url: 'https://x/y.png' }, 'list').primary).toBe('https://x/y.png');
  });
});
