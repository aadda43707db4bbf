// The service calls of messages: direct-chat history and sync, topic pages and read marks,
// vault notes, and the two migrations. Ids go into paths encoded and into queries through
// URLSearchParams, since many of them come from other people's messages.
import { api_fetch, api_fetch_retrying, bearer_headers, history_abort_signal } from '../../session';
import { api_url } from '../../shell';
import {
  member,
  read_dm_message,
  read_list,
  read_sync_event,
  read_topic_message,
  read_vault_message,
  is_record,
  type DmServerMessage,
  type SyncEvent,
  type TopicServerMessage,
  type VaultServerMessage,
} from './serverRecords';

export type PageQuery = { limit: number; before?: { time: number; id: string } } | { ids: string[] };
export type MigrationItem = { id: string; body: string };
export type MigrationResult = { id: string; result: string };
export type SyncPage = { events: SyncEvent[]; messages: Map<string, DmServerMessage> };

type CallOptions = { method?: string; body?: unknown; signal?: AbortSignal; retrying?: boolean };

async function call(path: string, label: string, options: CallOptions = {}): Promise<unknown> {
  const headers: Record<string, string> = { ...bearer_headers() };
  if (options.body !== undefined) headers['Content-Type'] = 'application/json';
  const fetcher = options.retrying ? api_fetch_retrying : api_fetch;
  const res = await fetcher(api_url(path), {
    method: options.method ?? 'GET',
    headers,
    body: options.body === undefined ? undefined : JSON.stringify(options.body),
    signal: options.signal,
  });
  const raw = await res.text().catch(() => '');
  let parsed: unknown;
  try {
    parsed = raw ? JSON.parse(raw) : null;
  } catch {
    parsed = null;
  }
  if (!res.ok) {
    const code = member(parsed, 'error');
    throw new Error(typeof code === 'string' && code ? code : `${label} (${res.status})`);
  }
  return parsed;
}

function page_query(query: PageQuery): string {
  const params = new URLSearchParams();
  if ('ids' in query) {
    params.set('ids', query.ids.join(','));
  } else {
    params.set('limit', String(query.limit));
    if (query.before) {
      params.set('before', String(Math.floor(query.before.time)));
      params.set('before_id', query.before.id);
    }
  }
  return params.toString();
}

const seg = encodeURIComponent;

export const message_calls = {
  /** Newest first; the last element is the next page's cursor. */
  async dm_history(peerId: string, query: PageQuery): Promise<DmServerMessage[]> {
    const answer = await call(`/api/messages/${seg(peerId)}?${page_query(query)}`, 'история', { signal: history_abort_signal() });
    return read_list(member(answer, 'messages'), read_dm_message);
  },

  async sync(after: number, limit: number): Promise<SyncPage> {
    const params = new URLSearchParams({ after: String(Math.max(0, Math.floor(after))), limit: String(limit) });
    const answer = await call(`/api/sync?${params}`, 'sync', { signal: history_abort_signal() });
    const events = read_list(member(answer, 'events'), read_sync_event);
    const messages = new Map<string, DmServerMessage>();
    const raw = member(answer, 'messages');
    if (is_record(raw)) {
      for (const [id, value] of Object.entries(raw)) {
        const message = read_dm_message(value);
        if (message && message.id === id) messages.set(id, message);
      }
    }
    return { events, messages };
  },

  async migrate_dm_batch(items: MigrationItem[]): Promise<MigrationResult[]> {
    const answer = await call('/api/messages/migrate-batch', 'миграция', { method: 'POST', body: { items } });
    return read_list(member(answer, 'results'), read_result);
  },

  /** Oldest first. */
  async topic_messages(workspaceId: string, topicId: string, query: PageQuery): Promise<TopicServerMessage[]> {
    const path = `/api/workspaces/${seg(workspaceId)}/topics/${seg(topicId)}/messages?${page_query(query)}`;
    const answer = await call(path, 'сообщения темы');
    return read_list(member(answer, 'messages'), read_topic_message);
  },

  async mark_topic_read(workspaceId: string, topicId: string): Promise<void> {
    await call(`/api/workspaces/${seg(workspaceId)}/topics/${seg(topicId)}/read`, 'прочтение темы', { method: 'POST' });
  },

  /** Oldest first. */
  async vault_notes(vaultId: string, query: PageQuery): Promise<VaultServerMessage[]> {
    const answer = await call(`/api/vaults/${seg(vaultId)}/messages?${page_query(query)}`, 'заметки сейфа');
    return read_list(member(answer, 'messages'), read_vault_message);
  },

  /** `retrying`: the read retry policy for this write (a retry by hand of a failed note). */
  async post_vault_note(vaultId: string, id: string, body: string, retrying = false): Promise<{ id: string; created_at: number | null }> {
    const answer = await call(`/api/vaults/${seg(vaultId)}/messages`, 'заметка сейфа', { method: 'POST', body: { id, body }, retrying });
    const createdAt = member(answer, 'created_at');
    return { id, created_at: typeof createdAt === 'number' && Number.isFinite(createdAt) ? createdAt : null };
  },

  async delete_vault_note(vaultId: string, messageId: string): Promise<void> {
    await call(`/api/vaults/${seg(vaultId)}/messages/${seg(messageId)}`, 'удаление заметки', { method: 'DELETE' });
  },

  async migrate_vault_batch(vaultId: string, items: MigrationItem[]): Promise<MigrationResult[]> {
    const answer = await call(`/api/vaults/${seg(vaultId)}/messages/migrate-batch`, 'миграция сейфа', { method: 'POST', body: { items } });
    return read_list(member(answer, 'statuses'), read_result);
  },

  /** The ids of the caller's workspaces. */
  async workspace_ids(): Promise<string[]> {
    const answer = await call('/api/workspaces', 'workspaces');
    return read_list(member(answer, 'workspaces'), (w) => (is_record(w) && typeof w.id === 'string' && w.id ? w.id : null));
  },

  /** Every topic of a workspace with the time of its last message (0 when it has none). */
  async topic_activity(workspaceId: string): Promise<Array<{ id: string; last_message_at: number }>> {
    const answer = await call(`/api/workspaces/${seg(workspaceId)}/topics`, 'topics');
    return read_list(member(answer, 'topics'), (t) => {
      if (!is_record(t) || typeof t.id !== 'string' || !t.id) return null;
      const at = t.last_message_at;
      return { id: t.id, last_message_at: typeof at === 'number' && Number.isFinite(at) ? at : 0 };
    });
  },
};

export type MessageCalls = typeof message_calls;

function read_result(value: unknown): MigrationResult | null {
  if (!is_record(value) || typeof value.id !== 'string' || typeof value.result !== 'string') return null;
  return { id: value.id, result: value.result };
}
