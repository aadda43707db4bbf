// The records of documentation libraries as the client holds them, and the one reading of each
// server answer: a missing or ill-typed field takes its default here, never on a screen.
import { as_record, normalize_avatar_urls, string_or_null, type AvatarUrls, type JsonRecord } from '../../session';
import { normalize_doc_node, numeric, type DocPageNode } from './pageNodes';

export { normalize_doc_node, normalize_doc_tree, numeric, shown_title, UNTITLED, type DocPageNode } from './pageNodes';

/** The owner of a library: a documentation topic of a workspace, or a documentation vault. */
export type DocRoot = { kind: 'workspace'; workspaceId: string; topicId: string } | { kind: 'vault'; vaultId: string };

/** A page with its block document. */
export type DocPage = DocPageNode & {
  content_json: unknown;
  created_by: string;
  created_at: number;
  updated_at: number;
};

export type DocPublishLink = {
  id: string;
  page_id: string;
  public_token: string;
  include_descendants: boolean;
  created_at: number;
};

export type DocSearchResult = {
  id: string;
  title: string;
  title_highlighted: string;
  snippet: string;
  path: string[];
  theme_id: string | null;
  theme_name: string | null;
  updated_at: string;
  rank: number;
};

export type RecentDocEntry = {
  id: string;
  parent_id: string | null;
  title: string;
  last_edit_snippet: string | null;
  updated_at: string;
  parent_title: string | null;
  editor: { id: string; username: string; avatar_url: string | null; avatar: AvatarUrls | null };
};

export type DocumentationTopic = { id: string; name: string };

/** The key of a library in the local stores: "ws:<workspace>:topic:<topic>" or "vault:<vault>". */
export function doc_root_key(root: DocRoot): string {
  return root.kind === 'workspace' ? `ws:${root.workspaceId}:topic:${root.topicId}` : `vault:${root.vaultId}`;
}

/** The root as query parameters. */
export function doc_root_query(root: DocRoot): Record<string, string> {
  return root.kind === 'workspace' ? { workspaceId: root.workspaceId, topicId: root.topicId } : { vaultId: root.vaultId };
}

export function same_doc_root(a: DocRoot | null, b: DocRoot | null): boolean {
  if (a === null || b === null) return a === b;
  return a.kind === 'workspace'
    ? b.kind === 'workspace' && a.workspaceId === b.workspaceId && a.topicId === b.topicId
    : b.kind === 'vault' && a.vaultId === b.vaultId;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

/** Milliseconds from a number or an ISO 8601 text; 0 when unreadable. */
export function time_ms(value: unknown): number {
  if (typeof value === 'number') return Number.isFinite(value) ? value : 0;
  if (typeof value === 'string') {
    const parsed = Date.parse(value);
    return Number.isFinite(parsed) ? parsed : 0;
  }
  return 0;
}

/** An ISO text as the server sent it; a number of milliseconds becomes one. */
function iso_text(value: unknown): string {
  if (typeof value === 'number' && Number.isFinite(value)) return new Date(value).toISOString();
  return text(value);
}

/** The page of a load answer: `revision` at the top wins over the page's own. */
export function normalize_doc_page(page: JsonRecord, topRevision: unknown): DocPage | null {
  const node = normalize_doc_node(page);
  if (!node) return null;
  const revision = topRevision !== undefined && topRevision !== null ? topRevision : page.revision;
  return {
    ...node,
    revision: numeric(revision, 0),
    content_json: page.content_json,
    created_by: text(page.created_by),
    created_at: time_ms(page.created_at),
    updated_at: time_ms(page.updated_at),
  };
}

export function normalize_publish_link(raw: unknown): DocPublishLink | null {
  const record = as_record(raw);
  if (!record || typeof record.id !== 'string' || typeof record.public_token !== 'string') return null;
  return {
    id: record.id,
    page_id: text(record.page_id),
    public_token: record.public_token,
    include_descendants: record.include_descendants === true,
    created_at: time_ms(record.created_at),
  };
}

export function normalize_search_result(raw: unknown): DocSearchResult | null {
  const record = as_record(raw);
  if (!record || typeof record.id !== 'string') return null;
  return {
    id: record.id,
    title: text(record.title),
    title_highlighted: text(record.title_highlighted),
    snippet: text(record.snippet),
    path: Array.isArray(record.path) ? record.path.filter((part): part is string => typeof part === 'string') : [],
    theme_id: string_or_null(record.theme_id),
    theme_name: string_or_null(record.theme_name),
    updated_at: iso_text(record.updated_at),
    rank: typeof record.rank === 'number' && Number.isFinite(record.rank) ? record.rank : 0,
  };
}

export function normalize_recent_entry(raw: unknown): RecentDocEntry | null {
  const record = as_record(raw);
  if (!record || typeof record.id !== 'string') return null;
  const editor = as_record(record.editor) ?? {};
  return {
    id: record.id,
    parent_id: typeof record.parent_id === 'string' && record.parent_id !== '' ? record.parent_id : null,
    title: text(record.title),
    last_edit_snippet: string_or_null(record.last_edit_snippet),
    updated_at: iso_text(record.updated_at),
    parent_title: string_or_null(record.parent_title),
    editor: {
      id: text(editor.id),
      username: text(editor.username),
      avatar_url: string_or_null(editor.avatar_url),
      avatar: normalize_avatar_urls(editor.avatar, editor.avatar_url),
    },
  };
}

export function normalize_documentation_topic(raw: unknown): DocumentationTopic | null {
  const record = as_record(raw);
  if (!record || typeof record.id !== 'string') return null;
  return { id: record.id, name: text(record.name) };
}

