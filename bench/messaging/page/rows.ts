// The rows every variant writes: the same ids and texts, spread over CONVERSATIONS peers.
import { make_text_envelope } from '../../../web/src/messaging/envelope';
import type { LocalMessageRow } from '../../../web/src/messaging/types';

export const CONVERSATIONS = 20;
export const READ_PEER = 'peer-7';

export function row_id(i: number): string {
  return `00000000-0000-4000-8000-${i.toString(16).padStart(12, '0')}`;
}

export function rows_for(count: number): LocalMessageRow[] {
  const rows: LocalMessageRow[] = [];
  const start = 1_700_000_000_000;
  for (let i = 0; i < count; i++) {
    const peer = `peer-${i % CONVERSATIONS}`;
    const incoming = i % 3 !== 0;
    rows.push({
      id: row_id(i),
      peerId: peer,
      from_id: incoming ? peer : 'me',
      to_id: incoming ? 'me' : peer,
      created_at: start + i * 1000,
      plaintext: make_text_envelope(`message number ${i} with a little text in it`, null),
      ...(incoming ? {} : { delivered: true }),
    });
  }
  return rows;
}

/** `rows` in slices of `size`, in order. */
export function slices<T>(rows: T[], size: number): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < rows.length; i += size) out.push(rows.slice(i, i + size));
  return out;
}
