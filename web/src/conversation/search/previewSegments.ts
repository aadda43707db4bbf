// The piece of a message a search result shows: a window of at most 220 characters around the
// match, the match marked, with "…" where the text goes on.
export type PreviewSegment = { text: string; isMatch: boolean };

const WINDOW = 220;
const BEFORE = 44;
const AFTER = 88;

function cut(text: string): PreviewSegment[] {
  return [{ text: text.length > WINDOW ? `${text.slice(0, WINDOW - 1)}…` : text, isMatch: false }];
}

/** Where the query, or failing that its longest word that occurs, stands in the text. */
function find_match(text: string, query: string): { at: number; length: number } | null {
  const lower = text.toLowerCase();
  const whole = query.toLowerCase();
  const at = lower.indexOf(whole);
  if (at !== -1) return { at, length: whole.length };
  const words = whole.split(/\s+/).filter(Boolean).sort((a, b) => b.length - a.length);
  for (const word of words) {
    const found = lower.indexOf(word);
    if (found !== -1) return { at: found, length: word.length };
  }
  return null;
}

export function preview_segments(text: string, rawQuery: string): PreviewSegment[] {
  if (!text) return [{ text: '…', isMatch: false }];
  const query = rawQuery.trim();
  if (!query) return cut(text);
  const match = find_match(text, query);
  if (!match) return cut(text);
  const { at, length } = match;
  let start = Math.max(0, at - BEFORE);
  let end = Math.min(text.length, at + length + AFTER);
  if (end - start > WINDOW) {
    start = Math.max(0, at + Math.floor(length / 2) - WINDOW / 2);
    end = Math.min(text.length, start + WINDOW);
    if (end - start < WINDOW) start = Math.max(0, end - WINDOW);
  }
  const segments: PreviewSegment[] = [];
  if (start > 0) segments.push({ text: '…', isMatch: false });
  if (at > start) segments.push({ text: text.slice(start, at), isMatch: false });
  segments.push({ text: text.slice(at, Math.min(at + length, end)), isMatch: true });
  if (at + length < end) segments.push({ text: text.slice(at + length, end), isMatch: false });
  if (end < text.length) segments.push({ text: '…', isMatch: false });
  return segments;
}
