// Splits a message text into what the text renderer draws: plain runs, icon shortcodes, mentions
// and links. Pure, so the rules can be read and tested without a DOM.
import { is_icon_emoji_key } from '../core';
import { find_http_links } from './linkRules';

export type TextSegment =
  | { kind: 'text'; text: string }
  | { kind: 'emoji'; key: string; shortcode: string }
  | { kind: 'mention'; text: string; userId: string; isSelf: boolean }
  | { kind: 'link'; text: string; href: string };

export type EmojiOnlyKind = 'single' | 'multi' | null;

/** Workspace members by lower-cased user name; the user's own id marks self-mentions. */
export type MentionContext = { memberIdsByName: ReadonlyMap<string, string>; ownUserId: string | null };

const SHORTCODE = /:([a-z0-9-]+):/g;

/** Plain runs and the shortcodes of known icon keys; unknown shortcodes stay text. */
export function split_shortcodes(text: string): TextSegment[] {
  const out: TextSegment[] = [];
  let last = 0;
  for (const match of text.matchAll(SHORTCODE)) {
    const key = match[1];
    if (!is_icon_emoji_key(key)) continue;
    const at = match.index ?? 0;
    if (at > last) out.push({ kind: 'text', text: text.slice(last, at) });
    out.push({ kind: 'emoji', key, shortcode: match[0] });
    last = at + match[0].length;
  }
  if (last < text.length) out.push({ kind: 'text', text: text.slice(last) });
  return out;
}

/** "single" for one known shortcode alone, "multi" for several, null when anything else is there. */
export function emoji_only_kind(segments: readonly TextSegment[]): EmojiOnlyKind {
  let icons = 0;
  for (const segment of segments) {
    if (segment.kind === 'emoji') icons += 1;
    // Any visible character besides the icons makes it ordinary text; no need to count graphemes
    // (a segmenter per row was a measurable part of drawing each older page).
    else if (segment.kind !== 'text' || /\S/u.test(segment.text)) return null;
  }
  if (icons === 0) return null;
  return icons === 1 ? 'single' : 'multi';
}

const NAME_CHAR = /[A-Za-z0-9_]/;
const MAX_NAME = 32;

function split_mentions(text: string, context: MentionContext): TextSegment[] {
  const out: TextSegment[] = [];
  let last = 0;
  let at = text.indexOf('@');
  while (at !== -1) {
    let end = at + 1;
    while (end < text.length && NAME_CHAR.test(text[end])) end += 1;
    const name = text.slice(at + 1, end);
    const standsAlone = at === 0 || !NAME_CHAR.test(text[at - 1]);
    const userId = standsAlone && name.length >= 1 && name.length <= MAX_NAME ? context.memberIdsByName.get(name.toLowerCase()) : undefined;
    if (userId !== undefined) {
      if (at > last) out.push({ kind: 'text', text: text.slice(last, at) });
      out.push({ kind: 'mention', text: text.slice(at, end), userId, isSelf: userId === context.ownUserId });
      last = end;
    }
    at = text.indexOf('@', Math.max(end, at + 1));
  }
  if (last < text.length) out.push({ kind: 'text', text: text.slice(last) });
  return out;
}

function split_links(text: string): TextSegment[] {
  const out: TextSegment[] = [];
  let last = 0;
  for (const link of find_http_links(text)) {
    if (link.start > last) out.push({ kind: 'text', text: text.slice(last, link.start) });
    out.push({ kind: 'link', text: link.text, href: link.href });
    last = link.end;
  }
  if (last < text.length) out.push({ kind: 'text', text: text.slice(last) });
  return out;
}

function flat_map_text(segments: TextSegment[], split: (text: string) => TextSegment[]): TextSegment[] {
  return segments.flatMap((segment) => (segment.kind === 'text' ? split(segment.text) : [segment]));
}

export type SegmentOptions = {
  mentions?: MentionContext | null;
  /** Links are off while an AI reply streams or reveals itself. */
  links?: boolean;
};

export function segment_message_text(text: string, options: SegmentOptions = {}): TextSegment[] {
  let segments = split_shortcodes(text);
  const mentions = options.mentions;
  if (mentions && mentions.memberIdsByName.size > 0) segments = flat_map_text(segments, (t) => split_mentions(t, mentions));
  if (options.links !== false) segments = flat_map_text(segments, split_links);
  return segments;
}

/** Whether the whole trimmed text is one http(s) address: such a message shows only its preview. */
export function is_single_url_text(text: string): boolean {
  const trimmed = text.trim();
  if (!trimmed) return false;
  const links = find_http_links(trimmed);
  return links.length === 1 && links[0].start === 0 && links[0].end === trimmed.length;
}
