import { describe, expect, it } from 'vitest';
import {
  make_emoji_envelope,
  make_file_envelope,
  make_image_envelope,
  make_sticker_envelope,
  make_text_envelope,
  make_voice_envelope,
  tombstone_envelope,
  type FileRefServer,
  type ImageRefServer,
  type VoiceRefDm,
} from '../../messaging';
import { message_preview_text } from './forwardPreview';
import { forward_filter, matching_contacts, matching_named, workspace_matches } from './forwardTargets';

const BLOB = 'b'.repeat(40);
const img: ImageRefServer = { kind: 'image', storage: 'server', workspace_id: 'w1', blob_id: BLOB, mime: 'image/png', width: 10, height: 20 };
const file: FileRefServer = { kind: 'file', storage: 'server', workspace_id: 'w1', blob_id: BLOB, mime: 'text/plain', filename: 'отчёт.txt', byte_length: 3 };
const voice: VoiceRefDm = { kind: 'voice', storage: 'dm', peer_id: 'u2', blob_id: BLOB, mime: 'audio/webm', duration_ms: 1200, waveform: [0, 1] };
const broken = { kind: 'file', storage: 'server' } as unknown as FileRefServer;

describe('the forward preview', () => {
  it.each([
    ['a text', make_text_envelope('Привет <b>мир</b>'), 'Привет <b>мир</b>'],
    ['an empty text', make_text_envelope(''), 'Текст'],
    ['a deleted message', tombstone_envelope(), 'Сообщение удалено'],
    ['unreadable text', 'просто строка', 'просто строка'],
    ['a captioned picture', make_image_envelope('  закат  ', img), 'закат'],
    ['two pictures', make_image_envelope('', [img, { ...img, blob_id: 'c'.repeat(40) }]), '[Изображения (2)]'],
    ['one picture', make_image_envelope('', img), '[Изображение]'],
    ['a picture envelope without pictures', make_image_envelope('', []), '[Вложение]'],
    ['a file', make_file_envelope('', file), '[Файл: отчёт.txt]'],
    ['a file that is an image', make_file_envelope('', { ...file, mime: 'image/jpeg' }), '[Изображение]'],
    ['a broken file reference', make_file_envelope('', broken), '[Файл]'],
    ['a captioned file', make_file_envelope('смотри', file), 'смотри'],
    ['a voice message', make_voice_envelope(voice), '[Голосовое]'],
    ['a broken voice reference', make_voice_envelope({ kind: 'voice' } as unknown as VoiceRefDm), '[Аудио]'],
    ['a sticker', make_sticker_envelope('pack', 'one'), '[Стикер]'],
    ['an emoji', make_emoji_envelope('flame'), '[Эмодзи]'],
  ])('%s', (_case, plaintext, preview) => {
    expect(message_preview_text(plaintext)).toBe(preview);
  });
});

describe('the forward filter', () => {
  const contacts = [{ username: 'anna' }, { username: 'boris' }, { username: 'Annabel' }];
  const vaults = [{ id: 'v1', name: 'Архив' }, { id: 'v2', name: 'Дневник' }];
  const topics = [{ id: 't1', name: 'general' }, { id: 't2', name: 'архив-обсуждений' }];

  it.each([
    ['  ', ['anna', 'boris', 'Annabel'], ['Архив', 'Дневник']],
    [' ANN ', ['anna', 'Annabel'], []],
    ['архив', [], ['Архив']],
  ])('filter %j keeps contacts %j and vaults %j', (typed, keptContacts, keptVaults) => {
    const filter = forward_filter(typed);
    expect(matching_contacts(contacts, filter).map((c) => c.username)).toEqual(keptContacts);
    expect(matching_named(vaults, filter).map((v) => v.name)).toEqual(keptVaults);
  });

  it.each([
    ['an empty filter shows every topic', '', { shown: true, topics: topics }],
    ['a match on the workspace shows every topic', 'команда', { shown: true, topics: topics }],
    ['a match on a topic shows that topic alone', 'архив', { shown: true, topics: [topics[1]] }],
    ['no match hides the workspace', 'бухгалтерия', { shown: false, topics: [] }],
  ])('%s', (_case, typed, expected) => {
    expect(workspace_matches({ id: 'w', name: 'Команда' }, topics, forward_filter(typed))).toEqual(expected);
  });

  it('keeps a workspace whose topics are not loaded only when its own name matches', () => {
    expect(workspace_matches({ id: 'w', name: 'Команда' }, null, 'ком')).toEqual({ shown: true, topics: null });
    expect(workspace_matches({ id: 'w', name: 'Команда' }, null, 'архив')).toEqual({ shown: false, topics: null });
  });
});
