// The page tree as data: children in their order (position, then id), ancestors and descendants,
// the short path label of a page, and where a dragged page lands.
import { shown_title, type DocPageNode } from '../model/pageNodes';

export type TreeIndex = {
  byId: Map<string, DocPageNode>;
  /** Children of each parent (null: the top level), in tree order. */
  children: Map<string | null, DocPageNode[]>;
};

export function compare_siblings(a: DocPageNode, b: DocPageNode): number {
  if (a.position !== b.position) return a.position - b.position;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

/** A page whose parent is not in the tree stands at the top level. */
export function index_tree(tree: readonly DocPageNode[]): TreeIndex {
  const byId = new Map(tree.map((node) => [node.id, node]));
  const children = new Map<string | null, DocPageNode[]>();
  for (const node of tree) {
    const parent = node.parent_id !== null && byId.has(node.parent_id) ? node.parent_id : null;
    const list = children.get(parent);
    if (list) list.push(node);
    else children.set(parent, [node]);
  }
  for (const list of children.values()) list.sort(compare_siblings);
  return { byId, children };
}

export function children_of(index: TreeIndex, parentId: string | null): DocPageNode[] {
  return index.children.get(parentId) ?? [];
}

/** The page's ancestors, outermost first. */
export function ancestors_of(index: TreeIndex, pageId: string): DocPageNode[] {
  const out: DocPageNode[] = [];
  const seen = new Set<string>([pageId]);
  let parent = index.byId.get(pageId)?.parent_id ?? null;
  while (parent !== null && !seen.has(parent)) {
    const node = index.byId.get(parent);
    if (!node) break;
    out.push(node);
    seen.add(parent);
    parent = node.parent_id;
  }
  return out.reverse();
}

/** The page's descendants (not the page itself). */
export function descendant_ids(index: TreeIndex, pageId: string): Set<string> {
  const out = new Set<string>();
  const stack = [pageId];
  while (stack.length > 0) {
    for (const child of children_of(index, stack.pop()!)) {
      if (out.has(child.id) || child.id === pageId) continue;
      out.add(child.id);
      stack.push(child.id);
    }
  }
  return out;
}

const LABEL_CHARS = 16;

function cut_title(title: string): string {
  const shown = shown_title(title);
  const chars = Array.from(shown);
  return chars.length > LABEL_CHARS ? `${chars.slice(0, LABEL_CHARS - 2).join('')}..` : shown;
}

/** "Корневая", one ancestor, "a / b", or the first and last with " / … / " between. */
export function doc_path_label(index: TreeIndex, pageId: string): string {
  const titles = ancestors_of(index, pageId).map((node) => cut_title(node.title));
  if (titles.length === 0) return 'Корневая';
  if (titles.length <= 2) return titles.join(' / ');
  return `${titles[0]} / … / ${titles[titles.length - 1]}`;
}

/** All ancestors and the page, joined with " / " (what the tree filter matches). */
export function full_path(index: TreeIndex, pageId: string): string {
  const page = index.byId.get(pageId);
  return [...ancestors_of(index, pageId), ...(page ? [page] : [])].map((node) => shown_title(node.title)).join(' / ');
}

export type DropZone = 'before' | 'inside' | 'after';
export type DropTarget = { parentId: string | null; position: number };

const STEP = 1000;

/** Where page `dragged` lands when dropped on a zone of `target`; null when that is no move. */
export function doc_drop_position(index: TreeIndex, draggedId: string, targetId: string, zone: DropZone): DropTarget | null {
  const target = index.byId.get(targetId);
  if (!target || !index.byId.has(draggedId)) return null;
  if (draggedId === targetId && zone !== 'inside') return null;
  const inside_dragged = draggedId === targetId || descendant_ids(index, draggedId).has(targetId);
  if (inside_dragged) return null;
  if (zone === 'inside') {
    const others = children_of(index, targetId).filter((child) => child.id !== draggedId);
    const last = others[others.length - 1];
    return { parentId: targetId, position: last ? last.position + STEP : 0 };
  }
  const parentId = target.parent_id !== null && index.byId.has(target.parent_id) ? target.parent_id : null;
  const siblings = children_of(index, parentId).filter((sibling) => sibling.id !== draggedId);
  const at = siblings.findIndex((sibling) => sibling.id === targetId);
  if (zone === 'before') {
    const previous = siblings[at - 1];
    return { parentId, position: previous ? (previous.position + target.position) / 2 : target.position - STEP };
  }
  const next = siblings[at + 1];
  return { parentId, position: next ? (target.position + next.position) / 2 : target.position + STEP };
}

/** The last-child position inside `parentId` (null: the top level), as moves by picking use it. */
export function last_child_position(index: TreeIndex, parentId: string | null, movingId: string): number {
  const others = children_of(index, parentId).filter((child) => child.id !== movingId);
  const last = others[others.length - 1];
  return last ? last.position + STEP : 0;
}

/** The tree with one page moved. */
export function with_move(tree: readonly DocPageNode[], pageId: string, to: DropTarget): DocPageNode[] {
  return tree.map((node) => (node.id === pageId ? { ...node, parent_id: to.parentId, position: to.position } : node));
}
