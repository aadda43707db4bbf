// The desktop tree's filter: fuzzy matching over each page's title, full path and last edit.
import Fuse from 'fuse.js';
import { shown_title, type DocPageNode } from '../model/records';
import { full_path, type TreeIndex } from './treeModel';

export const MAX_FILTER_HITS = 20;

export type FilterHit = { id: string; title: string; path: string };

export function filter_tree(index: TreeIndex, tree: readonly DocPageNode[], raw: string): FilterHit[] {
  const query = raw.trim();
  if (query === '') return [];
  const entries = tree.map((node) => ({
    id: node.id,
    title: shown_title(node.title.trim()),
    path: full_path(index, node.id),
    snippet: node.last_edit_snippet ?? '',
  }));
  const fuse = new Fuse(entries, {
    keys: ['title', 'path', 'snippet'],
    threshold: 0.34,
    distance: 48,
    ignoreLocation: true,
    minMatchCharLength: 1,
    includeScore: true,
  });
  return fuse
    .search(query)
    .slice(0, MAX_FILTER_HITS)
    .map(({ item }) => ({ id: item.id, title: item.title, path: item.path }));
}
