// The pages the "@" menu offers: those whose title holds the typed text (any case; all pages
// for no text), at most 24, each with its path label.
import { shown_title, type DocPageNode } from '../model/records';
import { doc_path_label, type TreeIndex } from '../tree/treeModel';

export const MAX_PAGE_LINK_ITEMS = 24;

export type PageLinkItem = { id: string; title: string; iconKey: string | null; pathLabel: string };

export function page_link_items(index: TreeIndex, tree: readonly DocPageNode[], query: string): PageLinkItem[] {
  const wanted = query.trim().toLocaleLowerCase();
  const items: PageLinkItem[] = [];
  for (const node of tree) {
    if (items.length >= MAX_PAGE_LINK_ITEMS) break;
    if (wanted !== '' && !node.title.toLocaleLowerCase().includes(wanted)) continue;
    items.push({ id: node.id, title: shown_title(node.title), iconKey: node.icon_key, pathLabel: doc_path_label(index, node.id) });
  }
  return items;
}
