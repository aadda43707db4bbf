// The rows the tree shows: each page under an expanded parent, in tree order, with its depth.
import type { DocPageNode } from '../model/pageNodes';
import { children_of, type TreeIndex } from './treeModel';

export type TreeRow = { node: DocPageNode; depth: number; hasChildren: boolean };

export function visible_rows(index: TreeIndex, expanded: ReadonlySet<string>): TreeRow[] {
  const rows: TreeRow[] = [];
  const stack: Array<{ node: DocPageNode; depth: number }> = children_of(index, null)
    .map((node) => ({ node, depth: 0 }))
    .reverse();
  const seen = new Set<string>();
  while (stack.length > 0) {
    const { node, depth } = stack.pop()!;
    if (seen.has(node.id)) continue;
    seen.add(node.id);
    const children = children_of(index, node.id);
    rows.push({ node, depth, hasChildren: children.length > 0 });
    if (!expanded.has(node.id)) continue;
    for (let i = children.length - 1; i >= 0; i -= 1) stack.push({ node: children[i], depth: depth + 1 });
  }
  return rows;
}
