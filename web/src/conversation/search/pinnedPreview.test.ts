import { describe, expect, it } from 'vitest';
import { make_text_envelope, type LocalMessageRow } from '../../messaging';
import { pinned_entry } from './pinnedPreview';

const loaded = new Map<string, LocalMessageRow>([['m1', { id: 'm1', peerId: 'p', from_id: 'p', to_id: 'me', created_at: 1, plaintext: make_text_envelope('  загружено  ') }]]);

describe('pinned entries', () => {
  it.each([
    ['a loaded message by its own line', { message_id: 'm1', body_preview: 'старое', author_username: 'anna' }, { author: 'anna', preview: 'загружено' }],
    ["the server's preview", { message_id: 'm2', body_preview: 'с сервера', from_id: '0123456789abcdef' }, { author: '01234567', preview: 'с сервера' }],
    ['a sealed preview as "Сообщение"', { message_id: 'm3', body_preview: 'enc:v1:abcd' }, { author: '—', preview: 'Сообщение' }],
    ['an empty preview as "Сообщение"', { message_id: 'm4', body_preview: '   ' }, { author: '—', preview: 'Сообщение' }],
    ['wrong types as absent', { message_id: 'm5', body_preview: 42, author_username: { x: 1 }, created_at: 'вчера', pinned_at: null }, { author: '—', preview: 'Сообщение', time: '' }],
  ])('%s', (_name, pin, expected) => {
    expect(pinned_entry(pin, loaded)).toMatchObject(expected);
  });
});
