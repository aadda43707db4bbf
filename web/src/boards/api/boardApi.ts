// The nineteen board calls. Each sends the bearer token ("нет токена" before any request), JSON
// bodies and encoded path ids; a failed answer throws its `error` code, else the call's label
// with the status; a success without its record throws "некорректный ответ сервера".
import { api_path, BAD_ANSWER_TEXT, rest_call, type RestCallInit } from '../../session';
import {
  is_record,
  read_attachment,
  read_attachments,
  read_board,
  read_card,
  read_checklist_item,
  read_column,
  read_comment,
  read_comments,
  read_label,
  type Board,
  type BoardCard,
  type BoardColumn,
  type CardAttachment,
  type CardComment,
  type CardLabel,
  type ChecklistItem,
  type StorageKind,
} from '../model/records';

/** How a view names the board it loads: through its topic, its vault, or its id alone. */
export type BoardSource =
  | { kind: 'topic'; workspaceId: string; topicId: string }
  | { kind: 'vault'; vaultId: string }
  | { kind: 'board'; boardId: string };

/** The fields of a card PATCH; the editor sends them all, the done toggle only `is_done`. */
export type CardChanges = Partial<
  Pick<BoardCard, 'title' | 'description' | 'assignee_id' | 'assignees' | 'is_done' | 'labels' | 'checklist' | 'color_variant' | 'due_at'>
>;

export type NewAttachment = Omit<CardAttachment, 'id'>;

type Init = Omit<RestCallInit, 'label'>;

async function call(path: string, label: string, init: Init = {}): Promise<Record<string, unknown>> {
  return (await rest_call(path, { ...init, label })).body;
}

/** The named record of an answer, read by `read`; anything else is a bad answer. */
function record<T>(body: Record<string, unknown>, key: string, read: (raw: Record<string, unknown>) => T | null): T {
  const raw = body[key];
  const value = is_record(raw) ? read(raw) : null;
  if (value === null) throw new Error(BAD_ANSWER_TEXT);
  return value;
}

function board_path(source: BoardSource): string {
  switch (source.kind) {
    case 'topic':
      return api_path`/api/workspaces/${source.workspaceId}/topics/${source.topicId}/board`;
    case 'vault':
      return api_path`/api/vaults/${source.vaultId}/board`;
    case 'board':
      return api_path`/api/boards/${source.boardId}`;
  }
}

export async function load_board(source: BoardSource, signal?: AbortSignal): Promise<Board> {
  return record(await call(board_path(source), 'board', { signal }), 'board', read_board);
}

export async function create_card(boardId: string, columnId: string, title: string, assigneeId?: string): Promise<BoardCard> {
  const json: Record<string, unknown> = { column_id: columnId, title };
  if (assigneeId !== undefined) json.assignee_id = assigneeId;
  return record(await call(api_path`/api/boards/${boardId}/cards`, 'card', { method: 'POST', json }), 'card', read_card);
}

export async function update_card(boardId: string, cardId: string, changes: CardChanges): Promise<BoardCard> {
  const body = await call(api_path`/api/boards/${boardId}/cards/${cardId}`, 'card', { method: 'PATCH', json: changes });
  return record(body, 'card', read_card);
}

export async function move_card(boardId: string, cardId: string, columnId: string, position: number): Promise<BoardCard> {
  const body = await call(api_path`/api/boards/${boardId}/cards/${cardId}/move`, 'move', {
    method: 'PATCH',
    json: { column_id: columnId, position },
  });
  return record(body, 'card', read_card);
}

export async function delete_card(boardId: string, cardId: string): Promise<void> {
  await call(api_path`/api/boards/${boardId}/cards/${cardId}`, 'delete', { method: 'DELETE' });
}

export async function create_column(boardId: string, name: string): Promise<BoardColumn> {
  const body = await call(api_path`/api/boards/${boardId}/columns`, 'column', { method: 'POST', json: { name } });
  return record(body, 'column', read_column);
}

export async function update_column(boardId: string, columnId: string, changes: { name: string } | { position: number }): Promise<BoardColumn> {
  const body = await call(api_path`/api/boards/${boardId}/columns/${columnId}`, 'column', { method: 'PATCH', json: changes });
  return record(body, 'column', read_column);
}

export async function delete_column(boardId: string, columnId: string): Promise<void> {
  await call(api_path`/api/boards/${boardId}/columns/${columnId}`, 'column', { method: 'DELETE' });
}

export async function create_label(boardId: string, text: string, color: string): Promise<CardLabel> {
  const body = await call(api_path`/api/boards/${boardId}/labels`, 'label', { method: 'POST', json: { text, color } });
  return record(body, 'label', read_label);
}

export async function add_checklist_item(boardId: string, cardId: string, text: string): Promise<ChecklistItem> {
  const body = await call(api_path`/api/boards/${boardId}/cards/${cardId}/checklist`, 'checklist', { method: 'POST', json: { text } });
  return record(body, 'item', read_checklist_item);
}

export async function update_checklist_item(
  boardId: string,
  cardId: string,
  itemId: string,
  changes: { done: boolean } | { position: number },
): Promise<ChecklistItem> {
  const body = await call(api_path`/api/boards/${boardId}/cards/${cardId}/checklist/${itemId}`, 'checklist', {
    method: 'PATCH',
    json: changes,
  });
  return record(body, 'item', read_checklist_item);
}

export async function delete_checklist_item(boardId: string, cardId: string, itemId: string): Promise<void> {
  await call(api_path`/api/boards/${boardId}/cards/${cardId}/checklist/${itemId}`, 'checklist', { method: 'DELETE' });
}

export async function list_comments(boardId: string, cardId: string, signal?: AbortSignal): Promise<CardComment[]> {
  const body = await call(api_path`/api/boards/${boardId}/cards/${cardId}/comments`, 'comments', { signal });
  return read_comments(body.comments);
}

export async function add_comment(boardId: string, cardId: string, text: string): Promise<CardComment> {
  const body = await call(api_path`/api/boards/${boardId}/cards/${cardId}/comments`, 'comment', { method: 'POST', json: { body: text } });
  return record(body, 'comment', read_comment);
}

export async function list_attachments(boardId: string, cardId: string, signal?: AbortSignal): Promise<CardAttachment[]> {
  const body = await call(api_path`/api/boards/${boardId}/cards/${cardId}/attachments`, 'attachments', { signal });
  return read_attachments(body.attachments);
}

export async function add_attachment(boardId: string, cardId: string, attachment: NewAttachment): Promise<CardAttachment> {
  const body = await call(api_path`/api/boards/${boardId}/cards/${cardId}/attachments`, 'attachment', {
    method: 'POST',
    json: attachment,
  });
  return record(body, 'attachment', read_attachment);
}

export async function delete_attachment(boardId: string, cardId: string, attachmentId: string): Promise<void> {
  await call(api_path`/api/boards/${boardId}/cards/${cardId}/attachments/${attachmentId}`, 'attachment', { method: 'DELETE' });
}

export type { StorageKind };
