// Links inside a page's block document. Pages are written by other people and the service keeps
// whatever JSON it is sent, so a document is read through `safe_document` before any view draws
// it: a link whose address `safe_href` refuses keeps its text and loses the link. The walk uses
// its own stack, so a document nested thousands deep is handled like a flat one.
import { safe_href } from './safeHref';

type Node = Record<string, unknown>;

const is_node = (value: unknown): value is Node => value !== null && typeof value === 'object' && !Array.isArray(value);

/** A link's runs as plain styled text, or null when the link may stay. */
function unlinked(node: Node, base: string | undefined): unknown[] | null {
  if (node.type !== 'link') return null;
  if (safe_href(node.href, base) !== null) return null;
  const runs = Array.isArray(node.content) ? node.content : [];
  return runs.filter((run) => is_node(run) && run.type === 'text');
}

/**
 * The document with every unsafe link turned into its text; the same object when nothing had to
 * change. Anything that is not an array of blocks reads as an empty document.
 */
export function safe_document(document: unknown, base?: string): unknown[] {
  if (!Array.isArray(document)) return [];
  if (!has_unsafe_link(document, base)) return document;
  const copy = deep_copy(document) as unknown[];
  const stack: unknown[] = [copy];
  while (stack.length > 0) {
    const current = stack.pop();
    if (Array.isArray(current)) {
      for (let i = current.length - 1; i >= 0; i -= 1) {
        const item = current[i];
        if (Array.isArray(item)) {
          stack.push(item);
          continue;
        }
        if (!is_node(item)) continue;
        const text = unlinked(item, base);
        if (text !== null) {
          current.splice(i, 1, ...text);
        } else {
          stack.push(item);
        }
      }
    } else if (is_node(current)) {
      for (const value of Object.values(current)) if (value !== null && typeof value === 'object') stack.push(value);
    }
  }
  return copy;
}

/** A copy of plain JSON data, without recursion (structuredClone and JSON recurse). */
function deep_copy(value: unknown): unknown {
  if (value === null || typeof value !== 'object') return value;
  const root: unknown = Array.isArray(value) ? [] : {};
  const stack: Array<[unknown, unknown]> = [[value, root]];
  while (stack.length > 0) {
    const [source, target] = stack.pop()!;
    for (const [key, item] of Object.entries(source as object)) {
      if (item !== null && typeof item === 'object') {
        const child: unknown = Array.isArray(item) ? [] : {};
        (target as Record<string, unknown>)[key] = child;
        stack.push([item, child]);
      } else {
        (target as Record<string, unknown>)[key] = item;
      }
    }
  }
  return root;
}

/** Whether any link of these blocks points where `safe_href` refuses. */
export function has_unsafe_link(blocks: unknown, base?: string): boolean {
  const stack: unknown[] = [blocks];
  while (stack.length > 0) {
    const current = stack.pop();
    if (Array.isArray(current)) {
      stack.push(...current);
    } else if (is_node(current)) {
      if (unlinked(current, base) !== null) return true;
      for (const value of Object.values(current)) if (value !== null && typeof value === 'object') stack.push(value);
    }
  }
  return false;
}
