// The search sheet's local memory, per library: recent queries and recently opened pages, in the
// IndexedDB database "quen_doc_fts_ui" (one store "kv" keyed by `key`). Opened once per page load;
// failures of the store reach nobody: the sheet then simply remembers nothing.
import { openDB, type IDBPDatabase } from 'idb';
import { UNTITLED } from '../model/records';

const DB_NAME = 'quen_doc_fts_ui';
const STORE = 'kv';
export const MAX_QUERIES = 20;
export const MAX_RECENT_PAGES = 5;
const MIN_QUERY_CHARS = 2;

export type RecentPage = {
  id: string;
  title: string;
  at: number;
  pathLabel: string | null;
  themeId: string | null;
  themeName: string | null;
  via: 'view' | 'edit';
};

let opened: Promise<IDBPDatabase> | null = null;

function database(): Promise<IDBPDatabase> {
  opened ??= openDB(DB_NAME, 1, {
    upgrade(db) {
      if (!db.objectStoreNames.contains(STORE)) db.createObjectStore(STORE, { keyPath: 'key' });
    },
  });
  return opened;
}

/** Forgets the open database (tests start each from nothing). */
export function reset_search_store_connection(): void {
  opened = null;
}

async function read_value(key: string): Promise<Record<string, unknown> | null> {
  try {
    const record: unknown = await (await database()).get(STORE, key);
    return record && typeof record === 'object' ? (record as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

async function write_value(key: string, value: Record<string, unknown>): Promise<void> {
  try {
    await (await database()).put(STORE, { key, ...value });
  } catch {
    // Remembering is a convenience; a failed write loses nothing else.
  }
}

const queries_key = (rootKey: string) => `q:${rootKey}`;
const pages_key = (rootKey: string) => `r:${rootKey}`;

export async function read_recent_queries(rootKey: string): Promise<string[]> {
  const record = await read_value(queries_key(rootKey));
  const list = record?.queries;
  return Array.isArray(list) ? list.filter((query): query is string => typeof query === 'string') : [];
}

/** Newest first, at most 20; a query shorter than 2 characters is not kept. */
export async function add_recent_query(rootKey: string, raw: string): Promise<string[]> {
  const query = raw.trim();
  const current = await read_recent_queries(rootKey);
  if (Array.from(query).length < MIN_QUERY_CHARS) return current;
  const lower = query.toLocaleLowerCase();
  const next = [query, ...current.filter((old) => old.toLocaleLowerCase() !== lower)].slice(0, MAX_QUERIES);
  await write_value(queries_key(rootKey), { queries: next });
  return next;
}

export async function remove_recent_query(rootKey: string, query: string): Promise<string[]> {
  const next = (await read_recent_queries(rootKey)).filter((old) => old !== query);
  await write_value(queries_key(rootKey), { queries: next });
  return next;
}

export async function clear_recent_queries(rootKey: string): Promise<string[]> {
  await write_value(queries_key(rootKey), { queries: [] });
  return [];
}

const optional_text = (value: unknown): string | null => (typeof value === 'string' && value.trim() !== '' ? value : null);

function read_page(raw: unknown): RecentPage | null {
  if (!raw || typeof raw !== 'object') return null;
  const entry = raw as Record<string, unknown>;
  if (typeof entry.id !== 'string' || typeof entry.at !== 'number' || !Number.isFinite(entry.at)) return null;
  return {
    id: entry.id,
    title: typeof entry.title === 'string' && entry.title.trim() ? entry.title : UNTITLED,
    at: entry.at,
    pathLabel: optional_text(entry.pathLabel),
    themeId: optional_text(entry.themeId),
    themeName: optional_text(entry.themeName),
    via: entry.via === 'edit' ? 'edit' : 'view',
  };
}

export async function read_recent_pages(rootKey: string): Promise<RecentPage[]> {
  const record = await read_value(pages_key(rootKey));
  const list = Array.isArray(record?.recent) ? record.recent : [];
  return list
    .map(read_page)
    .filter((page): page is RecentPage => page !== null)
    .sort((a, b) => b.at - a.at);
}

/** Newest first, at most 5, one entry per page. */
export async function add_recent_page(rootKey: string, page: Omit<RecentPage, 'title'> & { title: string }): Promise<RecentPage[]> {
  const entry: RecentPage = {
    ...page,
    title: page.title.trim() || UNTITLED,
    pathLabel: optional_text(page.pathLabel),
    themeId: optional_text(page.themeId),
    themeName: optional_text(page.themeName),
  };
  const current = await read_recent_pages(rootKey);
  const next = [entry, ...current.filter((old) => old.id !== page.id)].sort((a, b) => b.at - a.at).slice(0, MAX_RECENT_PAGES);
  await write_value(pages_key(rootKey), { recent: next });
  return next;
}
