import { describe, expect, it } from 'vitest';
import { normalize_member, normalize_privacy, normalize_topic, normalize_topic_page, normalize_workspace } from './records';

describe('reading a topic', () => {
  it('fills every default from a bare record', () => {
    expect(normalize_topic({ id: 't' })).toEqual({
      id: 't',
      name: '',
      icon_key: null,
      color_variant: null,
      created_at: 0,
      topic_type: 'chat',
      board_id: null,
      topic_visibility: 'public',
      card_count: 0,
      unread_count: 0,
      mention_count: 0,
      last_message_at: null,
      last_message_preview: null,
      last_message_author_id: null,
      notify_mode: 'all',
      ai_allowed: true,
    });
  });

  it.each([
    ['topic_type', 'spreadsheet', 'topic_type', 'chat'],
    ['topic_type', 'documentation', 'topic_type', 'documentation'],
    ['color_variant', 'javascript:alert(1)', 'color_variant', null],
    ['color_variant', 'crimson', 'color_variant', 'crimson'],
    ['topic_visibility', 'PRIVATE', 'topic_visibility', 'public'],
    ['notify_mode', 'loud', 'notify_mode', 'all'],
    ['unread_count', '5', 'unread_count', 0],
    ['unread_count', Infinity, 'unread_count', 0],
    ['created_at', { nested: { deeper: [1] } }, 'created_at', 0],
    ['icon_key', 12, 'icon_key', null],
    ['can_edit_topic_privacy', 'true', 'can_edit_topic_privacy', undefined],
  ])('reads %s = %o as %s %o', (field, value, key, expected) => {
    expect((normalize_topic({ id: 't', [field]: value }) as Record<string, unknown>)[key]).toEqual(expected);
  });

  it('hides a private topic from the AI unless the server says otherwise', () => {
    expect(normalize_topic({ id: 't', topic_visibility: 'private' })?.ai_allowed).toBe(false);
    expect(normalize_topic({ id: 't', topic_visibility: 'private', ai_allowed: true })?.ai_allowed).toBe(true);
  });

  it.each([null, 'x', [], { name: 'no id' }, { id: 5 }])('drops %o', (value) => {
    expect(normalize_topic(value)).toBeNull();
  });

  it('keeps markup in names as plain text', () => {
    expect(normalize_topic({ id: 't', name: '<img src=x onerror=alert(1)>' })?.name).toBe('<img src=x onerror=alert(1)>');
  });
});

describe('reading workspaces and members', () => {
  it('fills the workspace defaults; the role is "member" when absent', () => {
    expect(normalize_workspace({ id: 'w', created_at: 10 })).toEqual({
      id: 'w',
      name: '',
      role: 'member',
      created_at: 10,
      joined_at: 10,
      unread_count: 0,
      mention_count: 0,
      ai_enabled: false,
      avatar_url: null,
      avatar: null,
    });
  });

  it.each([
    ['javascript:alert(1)', null],
    ['https://cdn.example/a.png', 'https://cdn.example/a.png'],
    [' ', null],
  ])('takes the avatar address %o as %o', (url, expected) => {
    expect(normalize_workspace({ id: 'w', avatar_url: url })?.avatar_url).toBe(expected);
    expect(normalize_member({ user_id: 'u', avatar_url: url })?.avatar_url).toBe(expected);
  });

  it('keeps an unknown member role as it is', () => {
    expect(normalize_member({ user_id: 'u', username: 'a', role: 'guest' })?.role).toBe('guest');
  });

  it('keeps only the text ids of a privacy answer', () => {
    expect(normalize_privacy({ topic_visibility: 'private', allowed_user_ids: ['a', 1, null, 'b'] })).toEqual({
      topic_visibility: 'private',
      allowed_user_ids: ['a', 'b'],
    });
    expect(normalize_privacy('junk')).toEqual({ topic_visibility: 'public', allowed_user_ids: [] });
  });
});

describe('reading a topic page', () => {
  it('falls back to the requested workspace and keeps pinned ids only from an array', () => {
    const page = normalize_topic_page({ topics: [{ id: 'a' }, 'junk'], pinned_topic_ids: 'a' }, 'w1', false);
    expect(page).toEqual({ workspace_id: 'w1', topics: [expect.objectContaining({ id: 'a' })] });
  });

  it('adds the paging keys only for a request with a limit', () => {
    expect(normalize_topic_page({ topics: [], has_more: 'yes', next_cursor: '' }, 'w1', true)).toMatchObject({ has_more: false, next_cursor: null });
  });
});
