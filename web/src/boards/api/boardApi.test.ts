// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TOKEN_KEY } from '../../session';
import {
  add_attachment,
  delete_attachment,
  delete_card,
  delete_checklist_item,
  delete_column,
  list_attachments,
  list_comments,
  load_board,
  move_card,
  update_card,
} from './boardApi';

type Answer = { status: number; body?: unknown; text?: string };
type Sent = { method: string; path: string; headers: Headers; body: unknown };

function stub_service(answer: Answer) {
  const sent: Sent[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit = {}) => {
      sent.push({
        method: init.method ?? 'GET',
        path: url.replace(/^[a-z]+:\/\/[^/]+/, ''),
        headers: new Headers(init.headers),
        body: typeof init.body === 'string' ? JSON.parse(init.body) : init.body,
      });
      return new Response(answer.text ?? JSON.stringify(answer.body ?? {}), { status: answer.status });
    }),
  );
  return sent;
}

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem(TOKEN_KEY, 'token-1');
});
afterEach(() => vi.unstubAllGlobals());

describe('board calls', () => {
  it('fail with "нет токена" before any request when no token is stored', async () => {
    localStorage.clear();
    const sent = stub_service({ status: 200, body: { board: { columns: [], cards: [] } } });
    await expect(load_board({ kind: 'board', boardId: 'b' })).rejects.toThrow('нет токена');
    expect(sent).toHaveLength(0);
  });

  it.each([
    [{ kind: 'topic', workspaceId: 'w 1', topicId: 't/2' } as const, '/api/workspaces/w%201/topics/t%2F2/board'],
    [{ kind: 'vault', vaultId: 'v?' } as const, '/api/vaults/v%3F/board'],
    [{ kind: 'board', boardId: 'b#' } as const, '/api/boards/b%23'],
  ])('load a board through the path its view names, ids encoded', async (source, path) => {
    const sent = stub_service({ status: 200, body: { board: { columns: [{ id: 'c', name: 'A', position: 0 }], cards: [] } } });
    const board = await load_board(source);
    expect(sent[0].path).toBe(path);
    expect(sent[0].headers.get('Authorization')).toBe('Bearer token-1');
    expect(board.columns).toEqual([{ id: 'c', name: 'A', position: 0 }]);
  });

  it('refuse ids that would step up the path, before any request', async () => {
    const sent = stub_service({ status: 200, body: {} });
    await expect(delete_card('..', 'c')).rejects.toThrow();
    await expect(move_card('b', '.', 'col', 1)).rejects.toThrow();
    expect(sent).toHaveLength(0);
  });

  it('read a board that lacks fields with the defaults, and leave out what is not a record', async () => {
    stub_service({
      status: 200,
      body: { board: { columns: [null, { id: 'c' }], cards: [{ id: 'x', column_id: 'c', position: '2', labels: 'no', checklist: [{ id: 'i' }, 5] }, 'junk', { title: 'no id' }] } },
    });
    const board = await load_board({ kind: 'board', boardId: 'b' });
    expect(board.columns).toEqual([{ id: 'c', name: '', position: 0 }]);
    expect(board.cards).toHaveLength(1);
    expect(board.cards[0]).toMatchObject({ position: 0, labels: [], checklist: [{ id: 'i', text: '', done: false, position: 0 }], assignees: [], attachments_images_count: 0 });
  });

  it.each([
    ['a board answer without its board', () => load_board({ kind: 'board', boardId: 'b' }), { status: 200, body: {} }],
    ['a card answer whose card is not a record', () => update_card('b', 'c', { is_done: true }), { status: 200, body: { card: 'x' } }],
    ['an attachment answer without its id', () => add_attachment('b', 'c', { blob_id: 'x', storage_kind: 'vault', storage_owner_id: 'v', file_name: 'f', mime: 'm', byte_size: 1 }), { status: 200, body: { attachment: {} } }],
  ])('fail on %s with "некорректный ответ сервера"', async (_, run, answer) => {
    stub_service(answer);
    await expect(run()).rejects.toThrow('некорректный ответ сервера');
  });

  it('read comments and attachments answers without their list as empty', async () => {
    stub_service({ status: 200, body: {} });
    await expect(list_comments('b', 'c')).resolves.toEqual([]);
    await expect(list_attachments('b', 'c')).resolves.toEqual([]);
  });

  it.each([
    ['card', () => delete_card('b', 'c'), 'delete (502)'],
    ['column', () => delete_column('b', 'c'), 'column (502)'],
    ['checklist item', () => delete_checklist_item('b', 'c', 'i'), 'checklist (502)'],
    ['attachment', () => delete_attachment('b', 'c', 'a'), 'attachment (502)'],
  ])('report the label when a failed %s delete has no readable body', async (_, run, text) => {
    stub_service({ status: 502, text: '<html>Bad gateway</html>' });
    await expect(run()).rejects.toThrow(text);
  });

  it("report the server's error code when there is one", async () => {
    stub_service({ status: 400, body: { error: 'INVALID_INPUT', message: 'Неверное поле: column_id' } });
    await expect(move_card('b', 'c', 'other', 1)).rejects.toThrow(/^INVALID_INPUT$/);
  });

  it('send a move as column and position', async () => {
    const sent = stub_service({ status: 200, body: { card: { id: 'c', column_id: 'k', position: 1.5 } } });
    await move_card('b', 'c', 'k', 1.5);
    expect(sent[0]).toMatchObject({ method: 'PATCH', path: '/api/boards/b/cards/c/move', body: { column_id: 'k', position: 1.5 } });
  });
});
