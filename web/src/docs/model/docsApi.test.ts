// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TOKEN_KEY } from '../../session';
import {
  create_doc_page,
  delete_doc_page,
  load_doc_page,
  load_doc_tree,
  load_recent_docs,
  move_doc_page,
  revoke_publish_link,
  save_doc_page,
  search_docs,
} from './docsApi';
import type { DocRoot } from './records';

type Answer = { status: number; body?: unknown };
type Sent = { method: string; path: string; query: URLSearchParams; headers: Headers; body: unknown };

function stub_service(...answers: Answer[]) {
  const sent: Sent[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit = {}) => {
      sent.push({
        method: init.method ?? 'GET',
        path: url.replace(/^[a-z]+:\/\/[^/]+/, '').split('?')[0],
        query: new URL(url, 'http://page.test').searchParams,
        headers: new Headers(init.headers),
        body: typeof init.body === 'string' ? JSON.parse(init.body) : init.body,
      });
      const answer = answers[Math.min(sent.length - 1, answers.length - 1)] ?? { status: 200, body: {} };
      return new Response(JSON.stringify(answer.body ?? {}), { status: answer.status });
    }),
  );
  return sent;
}

const topic: DocRoot = { kind: 'workspace', workspaceId: 'w1', topicId: 't1' };
const vault: DocRoot = { kind: 'vault', vaultId: 'v1' };

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem(TOKEN_KEY, 'token-1');
});
afterEach(() => vi.unstubAllGlobals());

describe('documentation calls', () => {
  it('fail with "нет токена" before any request, and send the bearer token otherwise', async () => {
    localStorage.clear();
    const sent = stub_service({ status: 200, body: { tree: [] } });
    await expect(load_doc_tree(topic)).rejects.toThrow('нет токена');
    expect(sent).toHaveLength(0);
    localStorage.setItem(TOKEN_KEY, 'token-1');
    await load_doc_tree(vault);
    expect(sent[0].headers.get('Authorization')).toBe('Bearer token-1');
    expect(sent[0].query.get('vaultId')).toBe('v1');
  });

  it('read a node revision from a numeric text, default it to 1, and drop nodes without an id', async () => {
    stub_service({ status: 200, body: { tree: [{ id: 'a', revision: '7' }, { id: 'b' }, { id: 'c', revision: 'x', position: '12.5' }, { title: 'no id' }] } });
    const tree = await load_doc_tree(topic);
    expect(tree.map((node) => [node.id, node.revision, node.position, node.title, node.parent_id])).toEqual([
      ['a', 7, 0, '', null],
      ['b', 1, 0, '', null],
      ['c', 1, 12.5, '', null],
    ]);
  });

  it('take a page revision from the top of the answer, and read ISO and number times', async () => {
    stub_service({ status: 200, body: { revision: '9', page: { id: 'p', revision: 2, created_at: '2026-01-02T03:04:05.000Z', updated_at: 1234, content_json: [] } } });
    const page = await load_doc_page('p');
    expect(page.revision).toBe(9);
    expect(page.created_at).toBe(Date.parse('2026-01-02T03:04:05.000Z'));
    expect(page.updated_at).toBe(1234);
    stub_service({ status: 200, body: { revision: 3 } });
    await expect(load_doc_page('p')).rejects.toThrow('некорректный ответ сервера');
  });

  it('save with the held revision in If-Match; a 409 is "stale" whatever its body', async () => {
    const sent = stub_service({ status: 200, body: { revision: '5' } }, { status: 409, body: { error: 'ANYTHING' } });
    expect(await save_doc_page('p 1', 4, { content_json: [], title: 't' })).toEqual({ kind: 'saved', revision: 5 });
    expect(sent[0].method).toBe('PATCH');
    expect(sent[0].path).toBe('/api/docs/pages/p%201');
    expect(sent[0].headers.get('If-Match')).toBe('4');
    expect(await save_doc_page('p', 4, { content_json: [], title: 't' })).toEqual({ kind: 'stale' });
    stub_service({ status: 200, body: { revision: 'later' } });
    await expect(save_doc_page('p', 4, { content_json: [], title: 't' })).rejects.toThrow('некорректный ответ сервера');
    stub_service({ status: 500, body: {} });
    await expect(save_doc_page('p', 4, { content_json: [], title: 't' })).rejects.toThrow('docs patch page (500)');
  });

  it('read a refused cycle as a result, and any other refusal as an error', async () => {
    const sent = stub_service({ status: 400, body: { error: 'CYCLE' } }, { status: 400, body: { error: 'INVALID_INPUT' } }, { status: 200, body: { ok: true } });
    expect(await move_doc_page('a', 'b', 2000)).toBe('cycle');
    await expect(move_doc_page('a', 'b', 2000)).rejects.toThrow('INVALID_INPUT');
    expect(await move_doc_page('a', null, -1000)).toBe('ok');
    expect(sent[2].body).toEqual({ newParentId: null, newPosition: -1000 });
  });

  it('read a 404 of delete and revoke as already gone', async () => {
    stub_service({ status: 404, body: { error: 'NOT_FOUND' } });
    expect(await delete_doc_page('gone')).toBe(false);
    expect(await revoke_publish_link('p', 'l')).toBe(false);
    stub_service({ status: 403, body: {} });
    await expect(delete_doc_page('p')).rejects.toThrow('docs delete page (403)');
  });

  it('ask for 1 to 20 recent edits', async () => {
    const sent = stub_service({ status: 200, body: { recent: [] } });
    await load_recent_docs(topic, 50);
    await load_recent_docs(topic, 0);
    await load_recent_docs(topic, 7.9);
    expect(sent.map((request) => request.query.get('limit'))).toEqual(['20', '1', '7']);
  });

  it('send the workspace scope only for a workspace library, and create with only the fields given', async () => {
    const sent = stub_service({ status: 200, body: { results: [{ id: 'x', path: ['a', 3, 'b'], rank: 'high' }] } });
    const found = await search_docs(topic, 'plan', { scope: 'workspace', limit: 20 });
    await search_docs(vault, 'plan', { scope: 'workspace' });
    expect(sent[0].query.get('scope')).toBe('workspace');
    expect(sent[1].query.get('scope')).toBeNull();
    expect(found.total).toBe(1);
    expect(found.results[0].path).toEqual(['a', 'b']);
    expect(found.results[0].rank).toBe(0);

    const created = stub_service({ status: 200, body: { page: { id: 'new' } } });
    await create_doc_page(topic, { parentId: 'parent' });
    expect(created[0].body).toEqual({ root: topic, parentId: 'parent' });
  });
});
