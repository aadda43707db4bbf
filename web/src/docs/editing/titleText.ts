// A page title is one line of at most 512 characters: every line break becomes a blank.
export const MAX_TITLE_CHARS = 512;

export function page_title_text(raw: string): string {
  const line = raw.replace(/\r\n|\r|\n/g, ' ');
  const chars = Array.from(line);
  return chars.length > MAX_TITLE_CHARS ? chars.slice(0, MAX_TITLE_CHARS).join('') : line;
}
