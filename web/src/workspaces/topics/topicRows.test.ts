import { describe, expect, it } from 'vitest';
import { topic_initial, topic_preview_line, topic_time_label } from './topicRowText';
import { topic_rail_menu, topics_screen_menu } from './topicsScreenMenu';

// Wednesday 16 December 2026, 15:30 local time.
const NOW = new Date(2026, 11, 16, 15, 30).getTime();
const at = (day: number, hours: number, minutes = 0) => new Date(2026, 11, day, hours, minutes).getTime();

describe('topic row time', () => {
  it.each([
    ['earlier today', at(16, 0, 5), '00:05'],
    ['yesterday late in the evening', at(15, 23, 59), 'вт'],
    ['six days back', at(10, 9), 'чт'],
    ['seven days back', at(9, 9), '09.12'],
    ['eight days back', at(8, 9), '08.12'],
    ['last year', new Date(2025, 0, 3).getTime(), '03.01'],
    ['no time', 0, ''],
    ['unreadable', Number.NaN, ''],
  ])('%s', (_, ms, expected) => {
    expect(topic_time_label(ms, NOW)).toBe(expected);
  });
});

describe('topic row initial', () => {
  it.each([
    ['a lower-case Cyrillic name', '  чат', 'Ч'],
    ['a flag stays one grapheme', '🇷🇺 новости', '🇷🇺'],
    ['a letter with a combining accent', 'e\u0301clair', 'E\u0301'],
    ['a blank name', '   ', '#'],
  ])('%s', (_, name, expected) => {
    expect(topic_initial(name)).toBe(expected);
  });
});

describe('topic row preview line', () => {
  const names: Record<string, string> = { 'u-mira': 'mira' };
  const nameOf = (id: string) => names[id] ?? null;
  const chat = { topic_type: 'chat' as const, last_message_author_id: null, last_message_preview: null };
  it.each([
    ['own message', { ...chat, last_message_author_id: 'u-me', last_message_preview: '  привет ' }, { text: 'Вы: привет', isMuted: false }],
    ['a member by name', { ...chat, last_message_author_id: 'u-mira', last_message_preview: 'ок' }, { text: 'mira: ок', isMuted: false }],
    ['an author nobody can name', { ...chat, last_message_author_id: 'u-gone', last_message_preview: 'ок' }, { text: 'ок', isMuted: false }],
    ['markup stays text', { ...chat, last_message_preview: '<b>x</b>' }, { text: '<b>x</b>', isMuted: false }],
    ['an empty chat', { ...chat, last_message_preview: '   ' }, { text: 'Нет сообщений', isMuted: true }],
    ['an empty library', { ...chat, topic_type: 'documentation' as const }, { text: 'Нет страниц', isMuted: true }],
  ])('%s', (_, topic, expected) => {
    expect(topic_preview_line(topic, 'u-me', nameOf)).toEqual(expected);
  });
});

describe('topics screen menu by role', () => {
  it.each([
    ['owner', false, ['Поиск по пространству', 'Создать подпространство', 'Участники пространства', 'Интеграции', 'Изменить аватар', 'Переименовать пространство', 'Закрепить пространство', 'Удалить пространство']],
    ['admin', true, ['Поиск по пространству', 'Создать подпространство', 'Участники пространства', 'Изменить аватар', 'Переименовать пространство', 'Открепить пространство', 'Покинуть пространство']],
    ['member', false, ['Поиск по пространству', 'Участники пространства', 'Закрепить пространство', 'Покинуть пространство']],
    // An unknown role acts as a member.
    ['bot', false, ['Поиск по пространству', 'Участники пространства', 'Закрепить пространство', 'Покинуть пространство']],
  ])('%s (pinned: %s)', (role, isPinned, labels) => {
    expect(topics_screen_menu(role, isPinned).map((entry) => entry.label)).toEqual(labels);
  });
});

describe('wide rail menu by role', () => {
  it.each([
    ['owner', ['Создать подпространство', 'Поиск', 'Участники', 'Интеграции', 'Изменить аватар', 'Переименовать пространство', 'Удалить пространство']],
    ['admin', ['Создать подпространство', 'Поиск', 'Участники', 'Изменить аватар', 'Переименовать пространство', 'Покинуть пространство']],
    ['member', ['Поиск', 'Участники', 'Покинуть пространство']],
    [undefined, ['Поиск', 'Участники', 'Покинуть пространство']],
  ])('%s', (role, labels) => {
    expect(topic_rail_menu(role).map((entry) => entry.label)).toEqual(labels);
  });
});
