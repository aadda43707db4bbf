// Which pages of a library stand open in its tree, remembered per library in local storage.
import type { DocRoot } from '../model/records';

export function expanded_key(root: DocRoot): string {
  return root.kind === 'workspace'
    ? `quen_doc_tree_expanded:${root.workspaceId}:${root.topicId}`
    : `quen_doc_tree_expanded:vault:${root.vaultId}`;
}

/** The stored set; anything but an array of texts reads as none. */
export function read_expanded(root: DocRoot): Set<string> {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(expanded_key(root)) ?? '[]');
    if (Array.isArray(parsed) && parsed.every((id) => typeof id === 'string')) return new Set(parsed);
  } catch {
    // unreadable: none
  }
  return new Set();
}

export function write_expanded(root: DocRoot, expanded: ReadonlySet<string>): void {
  try {
    localStorage.setItem(expanded_key(root), JSON.stringify([...expanded]));
  } catch {
    // A full or closed storage only forgets which pages were open.
  }
}

/** The set with every ancestor of a selected page added; the same set when nothing was missing. */
export function with_ancestors(expanded: ReadonlySet<string>, ancestorIds: readonly string[]): ReadonlySet<string> {
  if (ancestorIds.every((id) => expanded.has(id))) return expanded;
  return new Set([...expanded, ...ancestorIds]);
}
