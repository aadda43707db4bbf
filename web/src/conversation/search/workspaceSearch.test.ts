import { describe, expect, it, vi } from 'vitest';
import { author_label, hit_of, hit_preview, run_workspace_search, workspace_result_of, type SearchWorkspaceMessages } from './workspaceSearch';

const record = (id: string, topicId: string, extra: Record<string, unknown> = {}) => ({
  id,
  topic_id: topicId,
  topic_name: topicId === 'open' ? 'general' : 'other',
  topic_type: 'chat',
  board_id: null,
  author_id: 'a1b2c3d4e5f6',
  body: 'текст',
  created_at: Date.UTC(2026, 2, 5, 9, 7),
  ...extra,
});

/** A service that answers each scope from the table and records what it was asked. */
function service(answers: { topic?: unknown[]; workspace?: unknown[] }) {
  const search = vi.fn<SearchWorkspaceMessages>(async (_workspaceId, request) => ({
    messages: ((request.topic_id ? answers.topic : answers.workspace) ?? []) as Array<Record<string, unknown>>,
  }));
  return search;
}

describe('which scope answers the workspace search', () => {
  const signal = new AbortController().signal;

  it('keeps the open topic\'s hits and asks nothing more', async () => {
    const search = service({ topic: [record('m1', 'open')], workspace: [record('m2', 'elsewhere')] });
    const outcome = await run_workspace_search(search, 'w', 'текст', 'open', signal);
    expect(outcome.scope).toBe('topic');
    expect(outcome.hits.map((hit) => hit.id)).toEqual(['m1']);
    expect(search).toHaveBeenCalledTimes(1);
    expect(search.mock.calls[0][1]).toEqual({ q: 'текст', topic_id: 'open', limit: 20 });
  });

  it('falls back to the whole workspace when the open topic has none', async () => {
    const search = service({ topic: [], workspace: [record('m2', 'elsewhere')] });
    const outcome = await run_workspace_search(search, 'w', 'текст', 'open', signal);
    expect(outcome).toMatchObject({ scope: 'workspace', hits: [{ id: 'm2', topicId: 'elsewhere' }] });
    expect(search.mock.calls.map((call) => call[1])).toEqual([
      { q: 'текст', topic_id: 'open', limit: 20 },
      { q: 'текст', limit: 20 },
    ]);
  });

  it('searches only the workspace without an open topic', async () => {
    const search = service({ workspace: [] });
    const outcome = await run_workspace_search(search, 'w', 'x', null, signal);
    expect(outcome).toEqual({ scope: 'workspace', hits: [] });
    expect(search).toHaveBeenCalledTimes(1);
  });

  it('passes a failure on with its text', async () => {
    const search: SearchWorkspaceMessages = () => Promise.reject(new Error('поиск: нет доступа'));
    await expect(run_workspace_search(search, 'w', 'x', 'open', signal)).rejects.toThrow('поиск: нет доступа');
  });

  it('drops malformed hits and keeps a board only for kanban topics', () => {
    expect(hit_of({ topic_id: 't' })).toBeNull();
    expect(hit_of({ id: 'm' })).toBeNull();
    expect(hit_of(record('m', 't', { topic_type: 'weird', board_id: 'b' }))).toMatchObject({ topicType: 'chat', boardId: null });
    expect(hit_of(record('m', 't', { topic_type: 'kanban', board_id: 'b' }))).toMatchObject({ topicType: 'kanban', boardId: 'b' });
    expect(hit_of(record('m', 't', { body: 42, created_at: 'yesterday' }))).toMatchObject({ body: '' });
  });
});

describe('how a workspace hit reads', () => {
  it.each([
    ['a plain name', 'anna', '@anna'],
    ['a name already with "@"', '@bot', '@bot'],
    ['a short cut name', 'a1b2c3d4…', 'a1b2c3d4…'],
    ['a long name ending in "…"', 'очень-длинное-имя…', '@очень-длинное-имя…'],
    ['an empty name', '', '@…'],
    ['an unknown author', null, 'a1b2c3d4…'],
  ])('labels %s', (_case, name, label) => {
    expect(author_label(name, 'a1b2c3d4e5f6')).toBe(label);
  });

  const image = (caption: string) => JSON.stringify({ content_type: 'image', v: 1, body: caption, reply_to: null, attachments: [{ kind: 'image' }] });
  const file = (caption: string, filename?: string) =>
    JSON.stringify({ content_type: 'file', v: 1, body: caption, reply_to: null, attachments: filename === undefined ? [] : [{ kind: 'file', filename }] });
  it.each([
    ['a text envelope', JSON.stringify({ content_type: 'text', v: 1, body: 'привет', reply_to: null, attachments: [] }), 'привет', null],
    ['raw text', 'просто текст', 'просто текст', null],
    ['an empty body', '', 'Пустое сообщение', null],
    ['an image with a caption', image(' закат '), 'закат', 'Фото'],
    ['an image without one', image(''), 'Без подписи', 'Фото'],
    ['an image captioned "Фото"', image('Фото'), 'Фото', null],
    ['a file with a caption', file('отчёт', 'a.pdf'), 'отчёт', 'Файл'],
    ['a file by its name', file('', 'a.pdf'), 'a.pdf', 'Файл'],
    ['a file with neither', file(''), 'Без названия', 'Файл'],
    ['a file named "Файл"', file('', 'Файл'), 'Файл', null],
  ])('previews %s', (_case, body, text, badge) => {
    expect(hit_preview(body)).toEqual({ text, badge });
  });

  it('tags the hit by topic, titles it by topic and marks the match', () => {
    const hit = hit_of(record('m', 'open', { body: 'Встреча <b>завтра</b> 50%' }))!;
    const inOpen = workspace_result_of(hit, '50%', 'open', () => 'anna');
    expect(inOpen).toMatchObject({ messageId: 'm', title: '#general', subtitle: '@anna', badge: null, tags: [{ label: 'Текущая тема', tone: 'accent' }] });
    expect(inOpen.segments.find((s) => s.isMatch)?.text).toBe('50%');
    expect(inOpen.segments.map((s) => s.text).join('')).toBe('Встреча <b>завтра</b> 50%');
    expect(workspace_result_of(hit, 'x', 'another', () => null).tags).toEqual([{ label: 'Другая тема', tone: 'neutral' }]);
    expect(workspace_result_of(hit, 'x', null, () => null).tags).toEqual([{ label: 'Все подпространства', tone: 'neutral' }]);
    expect(workspace_result_of(hit, 'x', null, () => null).time).toMatch(/^\d\d\.\d\d, \d\d:\d\d$/);
  });
});
