// The composer's text and its content-editable element kept in step. The text is the conversation
// state's `chatInput`: line breaks are "\n" and inline emoji are ":key:" shortcodes, which the
// element shows as non-editable chips. Caret positions are offsets in that text, where a chip
// counts as the length of its shortcode.
import { icon_emoji_picture_path, is_icon_emoji_key } from '../core';

const CHIP_CLASS = 'chat-shell__composer-inline-emoji';
const DISPLAY_BREAK = 'data-composer-display-break';
const SHORTCODE = /:([a-z0-9-]+):/g;

function chip(doc: Document, key: string): HTMLElement {
  const span = doc.createElement('span');
  span.className = CHIP_CLASS;
  span.setAttribute('contenteditable', 'false');
  span.dataset.emojiKey = key;
  const icon = doc.createElement('span');
  icon.className = `${CHIP_CLASS}-icon mask-icon`;
  const url = `url("${icon_emoji_picture_path(key)}")`;
  icon.style.display = 'block';
  icon.style.backgroundColor = 'currentColor';
  icon.style.setProperty('mask-image', url);
  icon.style.setProperty('-webkit-mask-image', url);
  icon.style.setProperty('mask-size', 'contain');
  icon.style.setProperty('-webkit-mask-size', 'contain');
  span.appendChild(icon);
  return span;
}

function append_plain(doc: Document, parent: Node, text: string): void {
  const lines = text.split('\n');
  lines.forEach((line, index) => {
    if (index > 0) parent.appendChild(doc.createElement('br'));
    if (line) parent.appendChild(doc.createTextNode(line));
  });
}

/** Rebuilds the element's content from the text. */
export function render_text_into(element: HTMLElement, text: string): void {
  const doc = element.ownerDocument;
  element.replaceChildren();
  let last = 0;
  for (const match of text.matchAll(SHORTCODE)) {
    if (!is_icon_emoji_key(match[1])) continue;
    const at = match.index ?? 0;
    append_plain(doc, element, text.slice(last, at));
    element.appendChild(chip(doc, match[1]));
    last = at + match[0].length;
  }
  append_plain(doc, element, text.slice(last));
  if (text.endsWith('\n')) {
    // Lets the caret stand on the empty last line; it is not part of the text.
    const br = doc.createElement('br');
    br.setAttribute(DISPLAY_BREAK, 'true');
    element.appendChild(br);
  }
}

function chip_key(node: Node): string | null {
  if (!(node instanceof Element) || !node.classList.contains(CHIP_CLASS)) return null;
  const key = (node as HTMLElement).dataset.emojiKey ?? '';
  return is_icon_emoji_key(key) ? key : null;
}

function node_text(node: Node): string {
  if (node.nodeType === Node.TEXT_NODE) return node.textContent ?? '';
  if (node.nodeName === 'BR') return (node as Element).getAttribute(DISPLAY_BREAK) === 'true' ? '' : '\n';
  const key = chip_key(node);
  if (key) return `:${key}:`;
  let text = '';
  node.childNodes.forEach((child) => (text += node_text(child)));
  return text;
}

export function read_text_from(element: HTMLElement): string {
  return node_text(element);
}

/** Whether the element holds nothing but an empty line break (what editors leave behind). */
export function holds_only_empty_break(element: HTMLElement): boolean {
  if (element.childNodes.length !== 1) return false;
  const only = element.firstChild!;
  if (only.nodeName === 'BR') return true;
  if (only.nodeName !== 'DIV' && only.nodeName !== 'P') return false;
  return only.childNodes.length === 1 && only.firstChild!.nodeName === 'BR';
}

function text_before(element: HTMLElement, container: Node, offset: number): number {
  const range = element.ownerDocument.createRange();
  range.setStart(element, 0);
  range.setEnd(container, offset);
  return node_text(range.cloneContents()).length;
}

/** The text offset of a DOM position inside the element; inside a chip it snaps to the nearer side. */
export function offset_of(element: HTMLElement, container: Node, offset: number): number {
  const holder = container instanceof Element ? container : container.parentElement;
  const chipElement = holder?.closest(`.${CHIP_CLASS}`);
  if (chipElement && element.contains(chipElement)) {
    const before = text_before(element, element, Array.from(element.childNodes).indexOf(chipElement as ChildNode));
    const isFirstHalf = container === chipElement && offset === 0;
    return isFirstHalf ? before : before + node_text(chipElement).length;
  }
  return text_before(element, container, offset);
}

/** The DOM position of a text offset, clamped to the text. */
export function position_of(element: HTMLElement, target: number): { node: Node; offset: number } {
  let remaining = Math.max(0, target);
  const children = Array.from(element.childNodes);
  for (let index = 0; index < children.length; index += 1) {
    const child = children[index];
    const length = node_text(child).length;
    if (child.nodeType === Node.TEXT_NODE && remaining <= length) return { node: child, offset: remaining };
    if (remaining < length || (remaining === 0 && length === 0)) return { node: element, offset: index };
    if (remaining === length && child.nodeType !== Node.TEXT_NODE) return { node: element, offset: index + 1 };
    remaining -= length;
  }
  return { node: element, offset: children.length };
}

export function read_selection(element: HTMLElement): { start: number; end: number } | null {
  const selection = element.ownerDocument.getSelection();
  if (!selection || selection.rangeCount === 0) return null;
  const range = selection.getRangeAt(0);
  if (!element.contains(range.startContainer) || !element.contains(range.endContainer)) return null;
  return { start: offset_of(element, range.startContainer, range.startOffset), end: offset_of(element, range.endContainer, range.endOffset) };
}

export function write_selection(element: HTMLElement, start: number, end: number = start): void {
  const selection = element.ownerDocument.getSelection();
  if (!selection) return;
  const length = read_text_from(element).length;
  const from = position_of(element, Math.min(start, length));
  const to = position_of(element, Math.min(end, length));
  const range = element.ownerDocument.createRange();
  range.setStart(from.node, from.offset);
  range.setEnd(to.node, to.offset);
  selection.removeAllRanges();
  selection.addRange(range);
}

/** The text with a piece inserted over a selection, and where the caret goes. */
export function insert_into(text: string, selection: { start: number; end: number } | null, piece: string) {
  const start = selection ? Math.min(selection.start, selection.end) : text.length;
  const end = selection ? Math.max(selection.start, selection.end) : text.length;
  return { text: text.slice(0, start) + piece + text.slice(end), caret: start + piece.length };
}

/** Backspace right after a known shortcode, or Delete right before one, removes all of it. */
export function remove_whole_shortcode(text: string, caret: number, key: 'Backspace' | 'Delete'): { text: string; caret: number } | null {
  if (key === 'Backspace') {
    const match = /:([a-z0-9-]+):$/.exec(text.slice(0, caret));
    if (!match || !is_icon_emoji_key(match[1])) return null;
    return { text: text.slice(0, caret - match[0].length) + text.slice(caret), caret: caret - match[0].length };
  }
  const match = /^:([a-z0-9-]+):/.exec(text.slice(caret));
  if (!match || !is_icon_emoji_key(match[1])) return null;
  return { text: text.slice(0, caret) + text.slice(caret + match[0].length), caret };
}
