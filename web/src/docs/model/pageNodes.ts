// The page nodes of a library's tree and their one reading, apart from the other records: the
// public viewer's small entry reads them too, without the app's session and shell.
import { as_record, string_or_null } from '../../session/jsonValues';

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

/** One page of the tree. */
export type DocPageNode = {
  id: string;
  parent_id: string | null;
  title: string;
  icon_key: string | null;
  position: number;
  revision: number;
  last_edit_snippet: string | null;
  is_published: boolean;
};

/** A number, or a text that reads as one; `fallback` otherwise. */
export function numeric(value: unknown, fallback: number): number {
  if (typeof value === 'number') return Number.isFinite(value) ? value : fallback;
  if (typeof value === 'string' && value.trim() !== '') {
    const parsed = Number(value);
    return Number.isFinite(parsed) ? parsed : fallback;
  }
  return fallback;
}

/** A node, or null when the answer has no page id. */
export function normalize_doc_node(raw: unknown): DocPageNode | null {
  const record = as_record(raw);
  if (!record || typeof record.id !== 'string' || record.id === '') return null;
  return {
    id: record.id,
    parent_id: typeof record.parent_id === 'string' && record.parent_id !== '' ? record.parent_id : null,
    title: text(record.title),
    icon_key: typeof record.icon_key === 'string' && record.icon_key !== '' ? record.icon_key : null,
    position: numeric(record.position, 0),
    revision: numeric(record.revision, 1),
    last_edit_snippet: string_or_null(record.last_edit_snippet),
    is_published: record.is_published === true,
  };
}

export function normalize_doc_tree(raw: unknown): DocPageNode[] {
  if (!Array.isArray(raw)) return [];
  return raw.map(normalize_doc_node).filter((node): node is DocPageNode => node !== null);
}

/** The title as lists show it: trimmed, "Без названия" when blank. */
export function shown_title(title: string): string {
  const trimmed = title.trim();
  return trimmed === '' ? UNTITLED : trimmed;
}

export const UNTITLED = 'Без названия';
