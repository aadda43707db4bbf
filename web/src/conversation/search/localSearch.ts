// The local search of a direct chat or vault: the cached rows with something to show, matched
// loosely with Fuse.js over the line each row shows in lists.
import Fuse from 'fuse.js';
import { envelope_list_preview, envelope_reaction, is_row_deleted, type LocalMessageRow } from '../core';
import { panel_time_label } from '../display/timeLabels';
import { preview_segments, type PreviewSegment } from './previewSegments';

export const LOCAL_SEARCH_LIMIT = 30;
export const LOCAL_SEARCH_DELAY_MS = 200;
/**
 * The fuzzy matcher's work grows with the query's length times every searched text's length, so
 * a pasted page of text would hold the window for minutes; past this length the rest of the
 * query only narrows what its start already found.
 */
export const LOCAL_QUERY_MATCH_MAX = 256;

export type SearchResult = {
  messageId: string;
  title: string | null;
  subtitle: string | null;
  time: string;
  badge: string | null;
  segments: PreviewSegment[];
  tags: Array<{ label: string; tone: 'accent' | 'neutral' }>;
};

type Searchable = { row: LocalMessageRow; text: string };

export type LocalSearchInputs = { ownUserId: string; peerLabel: string; isVault: boolean };

export function searchable_rows(rows: readonly LocalMessageRow[]): Searchable[] {
  const out: Searchable[] = [];
  for (const row of rows) {
    if (is_row_deleted(row) || envelope_reaction(row.plaintext)) continue;
    const text = envelope_list_preview(row.plaintext);
    if (text.trim()) out.push({ row, text });
  }
  return out;
}

export function search_local_rows(rows: readonly LocalMessageRow[], rawQuery: string, inputs: LocalSearchInputs): SearchResult[] {
  const query = rawQuery.trim();
  if (!query) return [];
  const fuse = new Fuse(searchable_rows(rows), {
    keys: ['text'],
    threshold: 0.38,
    distance: 64,
    ignoreLocation: true,
    minMatchCharLength: 1,
    includeScore: true,
  });
  return fuse
    .search(query.slice(0, LOCAL_QUERY_MATCH_MAX))
    .sort((a, b) => (a.score ?? 1) - (b.score ?? 1))
    .slice(0, LOCAL_SEARCH_LIMIT)
    .map(({ item }) => ({
      messageId: item.row.id,
      title: inputs.isVault ? null : item.row.from_id === inputs.ownUserId ? 'Вы' : `@${inputs.peerLabel}`,
      subtitle: null,
      time: panel_time_label(item.row.created_at),
      badge: null,
      segments: preview_segments(item.text, query),
      tags: [],
    }));
}
