// People, a workspace and its kanban topic made through the local service, as the board tests
// start from them.
import type { LocalService } from '../support/localService';

export type Person = { username: string; email: string; password: string; user_id: string; token: string };

export async function seed_people(service: LocalService, names: string[]): Promise<Person[]> {
  const users = names.map((username) => ({ username, email: `${username}@example.test`, password: `${username}-pass-1`, verified: true }));
  const seeded = await service.control<{ users: Array<{ user_id: string; token: string }> }>('/__test/seed', { users });
  return users.map((user, i) => ({ ...user, ...seeded.users[i] }));
}

/** A call to the service as `person`; JSON in and out, failing on any refusal. */
export async function api<T = Record<string, unknown>>(service: LocalService, person: Person, path: string, body?: unknown, method = body === undefined ? 'GET' : 'POST'): Promise<T> {
  const res = await fetch(`${service.origin}${path}`, {
    method,
    headers: { Authorization: `Bearer ${person.token}`, ...(body === undefined ? {} : { 'Content-Type': 'application/json' }) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`${method} ${path} answered ${res.status}: ${await res.text()}`);
  return (await res.json()) as T;
}

export type BoardPlace = { workspaceId: string; topicId: string; boardId: string; columns: Array<{ id: string; name: string }> };

/** A workspace of `owner` with `members` in it and a kanban topic named `topic`. */
export async function kanban_topic(service: LocalService, owner: Person, members: Person[], workspace: string, topic: string): Promise<BoardPlace> {
  const created = await api<{ workspace: { id: string } }>(service, owner, '/api/workspaces', { name: workspace });
  const workspaceId = created.workspace.id;
  for (const member of members) await api(service, owner, `/api/workspaces/${workspaceId}/members`, { username: member.username });
  const made = await api<{ topic: { id: string; board_id: string } }>(service, owner, `/api/workspaces/${workspaceId}/topics`, { name: topic, topic_type: 'kanban' });
  const board = await api<{ board: { columns: Array<{ id: string; name: string }> } }>(service, owner, `/api/boards/${made.topic.board_id}`);
  return { workspaceId, topicId: made.topic.id, boardId: made.topic.board_id, columns: board.board.columns };
}

export type CardRecord = { id: string; column_id: string; title: string; position: number; created_at: number; is_done: boolean; description: string | null; labels: unknown[]; checklist: unknown[] };

export async function board_cards(service: LocalService, person: Person, boardId: string): Promise<CardRecord[]> {
  return (await api<{ board: { cards: CardRecord[] } }>(service, person, `/api/boards/${boardId}`)).board.cards;
}

/** The titles of a column's cards in the order every view shows them. */
export async function column_titles(service: LocalService, person: Person, place: BoardPlace, columnName: string): Promise<string[]> {
  const column = place.columns.find((c) => c.name === columnName)!;
  return (await board_cards(service, person, place.boardId))
    .filter((card) => card.column_id === column.id)
    .sort((a, b) => a.position - b.position || a.created_at - b.created_at)
    .map((card) => card.title);
}
