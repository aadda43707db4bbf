// The workspace search: the service finds the messages; this decides which scope answers (the
// open topic first, then the whole workspace) and how each hit reads in the list.
import { parse_envelope } from '../core';
import { panel_time_label } from '../display/timeLabels';
import type { SearchResult } from './localSearch';
import { preview_segments } from './previewSegments';

export const WORKSPACE_SEARCH_DELAY_MS = 220;
export const WORKSPACE_SEARCH_LIMIT = 20;

export type TopicType = 'chat' | 'kanban' | 'documentation';

/** One message the service found. */
export type WorkspaceSearchHit = {
  id: string;
  topicId: string;
  topicName: string;
  topicType: TopicType;
  /** Only for kanban topics. */
  boardId: string | null;
  authorId: string;
  body: string;
  createdAt: number;
};

/** What choosing a hit passes up. */
export type WorkspaceSearchSelection = {
  messageId: string;
  topicId: string;
  topicName: string;
  topicType: TopicType;
  boardId: string | null;
  createdAt: number;
};

export type SearchWorkspaceMessages = (
  workspaceId: string,
  request: { q: string; topic_id?: string; limit: number },
  signal: AbortSignal,
) => Promise<{ messages: ReadonlyArray<Record<string, unknown>> }>;

export type WorkspaceSearchOutcome = { scope: 'topic' | 'workspace'; hits: WorkspaceSearchHit[] };

const text_of = (value: unknown): string => (typeof value === 'string' ? value : '');

function topic_type_of(value: unknown): TopicType {
  return value === 'kanban' || value === 'documentation' ? value : 'chat';
}

/** A hit as the service sent it; nothing for one without an id or topic. */
export function hit_of(record: Record<string, unknown>): WorkspaceSearchHit | null {
  const id = text_of(record.id);
  const topicId = text_of(record.topic_id);
  if (!id || !topicId) return null;
  const topicType = topic_type_of(record.topic_type);
  const createdAt = typeof record.created_at === 'number' ? record.created_at : Number.NaN;
  return {
    id,
    topicId,
    topicName: text_of(record.topic_name),
    topicType,
    boardId: topicType === 'kanban' && typeof record.board_id === 'string' ? record.board_id : null,
    authorId: text_of(record.author_id),
    body: text_of(record.body),
    createdAt,
  };
}

/** With an open topic its hits, when there are any; else the whole workspace's. */
export async function run_workspace_search(
  search: SearchWorkspaceMessages,
  workspaceId: string,
  query: string,
  openTopicId: string | null,
  signal: AbortSignal,
): Promise<WorkspaceSearchOutcome> {
  const hits_from = (page: { messages: ReadonlyArray<Record<string, unknown>> }) =>
    page.messages.map(hit_of).filter((hit): hit is WorkspaceSearchHit => hit !== null);
  if (openTopicId) {
    const inTopic = hits_from(await search(workspaceId, { q: query, topic_id: openTopicId, limit: WORKSPACE_SEARCH_LIMIT }, signal));
    if (inTopic.length > 0) return { scope: 'topic', hits: inTopic };
  }
  const everywhere = hits_from(await search(workspaceId, { q: query, limit: WORKSPACE_SEARCH_LIMIT }, signal));
  return { scope: 'workspace', hits: everywhere };
}

/** "@" + name, except for names that already read as a label; "@…" for an empty one. */
export function author_label(name: string | null, authorId: string): string {
  if (name === null) return `${authorId.slice(0, 8)}…`;
  if (!name) return '@…';
  if (name.startsWith('@') || (name.endsWith('…') && name.length <= 12)) return name;
  return `@${name}`;
}

/** The text a hit shows, and its badge for pictures and files. */
export function hit_preview(body: string): { text: string; badge: string | null } {
  const envelope = parse_envelope(body);
  if (!envelope) return { text: body || 'Пустое сообщение', badge: null };
  const caption = envelope.body.trim();
  if (envelope.content_type === 'image') {
    const text = caption || 'Без подписи';
    return { text, badge: text === 'Фото' ? null : 'Фото' };
  }
  if (envelope.content_type === 'file') {
    const first: unknown = envelope.attachments[0];
    const fileName = first !== null && typeof first === 'object' ? text_of((first as Record<string, unknown>).filename).trim() : '';
    const text = caption || fileName || 'Без названия';
    return { text, badge: text === 'Файл' ? null : 'Файл' };
  }
  return { text: envelope.body || 'Пустое сообщение', badge: null };
}

export function workspace_result_of(
  hit: WorkspaceSearchHit,
  query: string,
  openTopicId: string | null,
  authorName: (userId: string) => string | null,
): SearchResult {
  const preview = hit_preview(hit.body);
  const tag = !openTopicId
    ? { label: 'Все подпространства', tone: 'neutral' as const }
    : hit.topicId === openTopicId
      ? { label: 'Текущая тема', tone: 'accent' as const }
      : { label: 'Другая тема', tone: 'neutral' as const };
  return {
    messageId: hit.id,
    title: `#${hit.topicName}`,
    subtitle: author_label(authorName(hit.authorId), hit.authorId),
    time: panel_time_label(hit.createdAt),
    badge: preview.badge,
    segments: preview_segments(preview.text, query),
    tags: [tag],
  };
}

export function selection_of(hit: WorkspaceSearchHit): WorkspaceSearchSelection {
  return { messageId: hit.id, topicId: hit.topicId, topicName: hit.topicName, topicType: hit.topicType, boardId: hit.boardId, createdAt: hit.createdAt };
}

/** The line above the results; the text for none. */
export function scope_hint(scope: WorkspaceSearchOutcome['scope'], openTopicId: string | null): string | null {
  if (!openTopicId) return null;
  return scope === 'topic' ? 'Совпадения в текущей теме:' : 'В этой теме ничего не найдено. Похожие результаты в других темах:';
}

export function nothing_found_text(openTopicId: string | null): string {
  return openTopicId ? 'Ничего не найдено ни в этой теме, ни в других темах пространства' : 'Ничего не найдено';
}
