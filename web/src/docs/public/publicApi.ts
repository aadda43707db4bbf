// The public reading of a published page: no token, only the link's own pages.
import { api_url } from '../../shell/platform';
import { normalize_doc_tree, type DocPageNode } from '../model/pageNodes';

export type PublicDocPage = {
  id: string;
  title: string;
  icon_key: string | null;
  content_json: unknown;
  created_at: string;
  updated_at: string;
  created_by_username: string | null;
};

export type PublicDocAnswer = { page: PublicDocPage; tree: DocPageNode[] | null };

export const PUBLIC_DOC_NOT_FOUND = 'PUBLIC_DOC_NOT_FOUND';

export class PublicDocNotFoundError extends Error {
  constructor() {
    super(PUBLIC_DOC_NOT_FOUND);
    this.name = 'PublicDocNotFoundError';
  }
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

export function read_public_answer(body: unknown): PublicDocAnswer {
  const record = body && typeof body === 'object' ? (body as Record<string, unknown>) : {};
  const page = record.page && typeof record.page === 'object' ? (record.page as Record<string, unknown>) : null;
  if (!page || typeof page.id !== 'string' || typeof page.title !== 'string') throw new Error('некорректный ответ сервера');
  return {
    page: {
      id: page.id,
      title: page.title,
      icon_key: typeof page.icon_key === 'string' ? page.icon_key : null,
      content_json: page.content_json,
      created_at: text(page.created_at),
      updated_at: text(page.updated_at),
      created_by_username: typeof page.created_by_username === 'string' ? page.created_by_username : null,
    },
    tree: Array.isArray(record.tree) ? normalize_doc_tree(record.tree) : null,
  };
}

export async function load_public_doc(token: string, pageId: string | null, signal?: AbortSignal): Promise<PublicDocAnswer> {
  const path = `/api/public/docs/${encodeURIComponent(token)}${pageId === null ? '' : `/${encodeURIComponent(pageId)}`}`;
  const res = await fetch(api_url(path), { signal, credentials: 'omit', referrerPolicy: 'no-referrer' });
  const body: unknown = await res.json().catch(() => null);
  if (res.status === 404) throw new PublicDocNotFoundError();
  if (!res.ok) {
    const error = body && typeof body === 'object' ? (body as { error?: unknown }).error : null;
    throw new Error(typeof error === 'string' && error.trim() ? error : `public docs (${res.status})`);
  }
  return read_public_answer(body);
}
