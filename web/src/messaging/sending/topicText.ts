// Topic text goes out in pieces the service accepts: each at most 16,000 bytes of UTF-8, never
// cut inside a character.
import { TOPIC_PIECE_BYTES } from './outboxRules';

const encoder = new TextEncoder();

function utf8_length(text: string): number {
  return encoder.encode(text).length;
}

function is_high_surrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

/** The longest prefix length (in UTF-16 units) whose UTF-8 form fits; never splits a surrogate pair. */
function longest_fitting_prefix(text: string, maxBytes: number): number {
  let low = 0;
  let high = text.length;
  while (low < high) {
    const mid = Math.ceil((low + high) / 2);
    if (utf8_length(text.slice(0, mid)) <= maxBytes) low = mid;
    else high = mid - 1;
  }
  if (low > 0 && low < text.length && is_high_surrogate(text.charCodeAt(low - 1))) low -= 1;
  return low;
}

/** The pieces of a text; a piece that would be empty ends the cutting. */
export function cut_topic_text(text: string, maxBytes = TOPIC_PIECE_BYTES): string[] {
  const pieces: string[] = [];
  let rest = text;
  while (rest.length > 0) {
    if (utf8_length(rest) <= maxBytes) {
      pieces.push(rest);
      break;
    }
    const length = longest_fitting_prefix(rest, maxBytes);
    if (length === 0) break;
    pieces.push(rest.slice(0, length));
    rest = rest.slice(length);
  }
  return pieces;
}
