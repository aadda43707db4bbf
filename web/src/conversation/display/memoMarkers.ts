// AI replies carry memory markers meant for the service, not for the reader.

const CLOSED_MARKER = /\[(?:MEMO_ADD|MEMO_AUTO|MEMO_REMOVE):[^\]]*\]/g;
const OPEN_MARKER = /\[(?:MEMO_ADD|MEMO_AUTO|MEMO_REMOVE):[^\]]*$/;

export function strip_memory_markers(text: string): string {
  return text
    .replace(CLOSED_MARKER, '')
    .replace(OPEN_MARKER, '')
    .replace(/[ \t]+\n/g, '\n')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}
