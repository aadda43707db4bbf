// The REST calls of documentation libraries. Each sends the bearer token ("нет токена" before any
// request); a failure throws the answer's `error`, else the call's label and the status. A stale
// save, a cycle refused by a move and a 404 of delete and revoke are results, not errors.
import { api_fetch, api_path, BAD_ANSWER_TEXT, bearer_headers, default_error_text, rest_call, type JsonRecord } from '../../session';
import { api_url } from '../../shell';
import {
  doc_root_query,
  normalize_doc_node,
  normalize_doc_page,
  normalize_doc_tree,
  normalize_documentation_topic,
  normalize_publish_link,
  normalize_recent_entry,
  normalize_search_result,
  numeric,
  type DocPage,
  type DocPageNode,
  type DocPublishLink,
  type DocRoot,
  type DocSearchResult,
  type DocumentationTopic,
  type RecentDocEntry,
} from './records';

type Answer = { status: number; ok: boolean; body: JsonRecord };

/** One call whose every status the caller reads; only a network failure throws. */
async function docs_request(path: string, init: { method: string; json?: unknown; headers?: Record<string, string> }): Promise<Answer> {
  const headers: Record<string, string> = { ...bearer_headers(), ...init.headers };
  if (init.json !== undefined) headers['Content-Type'] = 'application/json';
  const res = await api_fetch(api_url(path), {
    method: init.method,
    headers,
    body: init.json === undefined ? undefined : JSON.stringify(init.json),
  });
  let body: JsonRecord = {};
  try {
    const parsed: unknown = await res.json();
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) body = parsed as JsonRecord;
  } catch {
    // An empty or unreadable body reads as {}.
  }
  return { status: res.status, ok: res.ok, body };
}

function failure(answer: Answer, label: string): Error {
  const code = typeof answer.body.error === 'string' && answer.body.error.trim() ? answer.body.error : null;
  return new Error(default_error_text({ status: answer.status, code, message: null }, label));
}

function list<T>(raw: unknown, read: (item: unknown) => T | null): T[] {
  if (!Array.isArray(raw)) throw new Error(BAD_ANSWER_TEXT);
  return raw.map(read).filter((item): item is T => item !== null);
}

export type SearchScope = 'library' | 'workspace';

export async function search_docs(
  root: DocRoot,
  query: string,
  options: { scope?: SearchScope; limit?: number; signal?: AbortSignal } = {},
): Promise<{ results: DocSearchResult[]; total: number }> {
  const params: Record<string, string | number | undefined> = { ...doc_root_query(root), q: query };
  if (root.kind === 'workspace' && options.scope === 'workspace') params.scope = 'workspace';
  if (options.limit !== undefined) params.limit = options.limit;
  const { body } = await rest_call('/api/docs/search', { query: params, label: 'docs search', signal: options.signal });
  const results = list(body.results, normalize_search_result);
  return { results, total: numeric(body.total, results.length) };
}

export async function list_documentation_topics(workspaceId: string, signal?: AbortSignal): Promise<DocumentationTopic[]> {
  const { body } = await rest_call('/api/docs/documentation-topics', {
    query: { workspaceId },
    label: 'docs documentation-topics',
    signal,
  });
  return list(body.topics, normalize_documentation_topic);
}

export async function load_doc_tree(root: DocRoot, signal?: AbortSignal): Promise<DocPageNode[]> {
  const { body } = await rest_call('/api/docs/tree', { query: doc_root_query(root), label: 'docs tree', signal });
  if (!Array.isArray(body.tree)) throw new Error(BAD_ANSWER_TEXT);
  return normalize_doc_tree(body.tree);
}

export async function load_recent_docs(root: DocRoot, wanted: number, signal?: AbortSignal): Promise<RecentDocEntry[]> {
  const limit = Math.min(20, Math.max(1, Math.floor(wanted)));
  const { body } = await rest_call('/api/docs/recent', { query: { ...doc_root_query(root), limit }, label: 'docs recent', signal });
  return list(body.recent, normalize_recent_entry);
}

export async function create_doc_page(
  root: DocRoot,
  fields: { parentId?: string | null; title?: string; position?: number } = {},
): Promise<DocPageNode> {
  const json: JsonRecord = { root };
  if (fields.parentId) json.parentId = fields.parentId;
  if (fields.title !== undefined) json.title = fields.title;
  if (fields.position !== undefined) json.position = fields.position;
  const { body } = await rest_call('/api/docs/pages', { method: 'POST', json, label: 'docs create page' });
  const page = normalize_doc_node(body.page);
  if (!page) throw new Error(BAD_ANSWER_TEXT);
  return page;
}

export async function load_doc_page(pageId: string, signal?: AbortSignal): Promise<DocPage> {
  const { body } = await rest_call(api_path`/api/docs/pages/${pageId}`, { label: 'docs get page', signal });
  const record = body.page;
  const page = record && typeof record === 'object' && !Array.isArray(record) ? normalize_doc_page(record as JsonRecord, body.revision) : null;
  if (!page) throw new Error(BAD_ANSWER_TEXT);
  return page;
}

export type DocSaveBody =
  | { content_json: unknown; title: string; last_edit_snippet?: string }
  | { title: string; icon_key: string | null; content_json: unknown };

export type DocSaveResult = { kind: 'saved'; revision: number } | { kind: 'stale' };

/** Saves against the revision the client holds; a 409 is "stale" whatever its body says. */
export async function save_doc_page(pageId: string, revision: number, body: DocSaveBody): Promise<DocSaveResult> {
  const answer = await docs_request(api_path`/api/docs/pages/${pageId}`, {
    method: 'PATCH',
    json: body,
    headers: { 'If-Match': String(revision) },
  });
  if (answer.status === 409) return { kind: 'stale' };
  if (!answer.ok) throw failure(answer, 'docs patch page');
  const saved = numeric(answer.body.revision, NaN);
  if (!Number.isFinite(saved)) throw new Error(BAD_ANSWER_TEXT);
  return { kind: 'saved', revision: saved };
}

export type DocMoveResult = 'ok' | 'cycle';

export async function move_doc_page(pageId: string, newParentId: string | null, newPosition: number): Promise<DocMoveResult> {
  const answer = await docs_request(api_path`/api/docs/pages/${pageId}/move`, {
    method: 'POST',
    json: { newParentId, newPosition },
  });
  if (answer.status === 400 && answer.body.error === 'CYCLE') return 'cycle';
  if (!answer.ok || answer.body.ok !== true) throw failure(answer, 'docs move page');
  return 'ok';
}

/** Deletes the page and its descendants; false when it was already gone. */
export async function delete_doc_page(pageId: string): Promise<boolean> {
  const answer = await docs_request(api_path`/api/docs/pages/${pageId}`, { method: 'DELETE' });
  if (answer.status === 404) return false;
  if (!answer.ok) throw failure(answer, 'docs delete page');
  return answer.body.ok === true;
}

export async function publish_doc_page(pageId: string, includeDescendants: boolean): Promise<DocPublishLink> {
  const { body } = await rest_call(api_path`/api/docs/pages/${pageId}/publish`, {
    method: 'POST',
    json: { includeDescendants },
    label: 'docs publish',
  });
  const link = normalize_publish_link(body.link);
  if (!link) throw new Error(BAD_ANSWER_TEXT);
  return link;
}

export async function list_publish_links(pageId: string, signal?: AbortSignal): Promise<DocPublishLink[]> {
  const { body } = await rest_call(api_path`/api/docs/pages/${pageId}/publish`, { label: 'docs list links', signal });
  return list(body.links, normalize_publish_link);
}

/** False when the link was already gone. */
export async function revoke_publish_link(pageId: string, linkId: string): Promise<boolean> {
  const answer = await docs_request(api_path`/api/docs/pages/${pageId}/publish/${linkId}`, { method: 'DELETE' });
  if (answer.status === 404) return false;
  if (!answer.ok) throw failure(answer, 'docs revoke link');
  return answer.body.ok === true;
}
