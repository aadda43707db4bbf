// What a stored message row is: whether it belongs to its conversation, whether it is deleted,
// which assistant chat it belongs to, and whether it counts as unread. Readers, writers, the
// unread counters and the database upgrade all judge rows by these same rules.
import { is_non_direct_key, MAIN_AI_BOT_USER_ID, SIGMA_AI_BOT_USER_ID } from './conversation';
import { is_deleted_envelope, parse_envelope } from './envelope';
import type { LocalMessageRow } from './types';

export function is_consistent_row(row: Pick<LocalMessageRow, 'peerId' | 'from_id' | 'to_id'>): boolean {
  if (typeof row.peerId !== 'string') return false;
  return is_non_direct_key(row.peerId) || row.from_id === row.peerId || row.to_id === row.peerId;
}

export function is_row_deleted(row: Pick<LocalMessageRow, 'deleted' | 'plaintext'>): boolean {
  if (row.deleted === true) return true;
  // Cheap test first: counting and seen marks look at every row of large conversations.
  return typeof row.plaintext === 'string' && row.plaintext.includes('"deleted"') && is_deleted_envelope(row.plaintext);
}

export type RowSurface = 'dm' | 'sigma' | 'studio_vessa';

const surfaces = new WeakMap<LocalMessageRow, RowSurface | null>();

/** Which assistant conversation a row belongs to; null for rows with neither bot. */
export function row_surface(row: LocalMessageRow): RowSurface | null {
  const known = surfaces.get(row);
  if (known !== undefined) return known;
  let surface: RowSurface | null;
  if (row.from_id === SIGMA_AI_BOT_USER_ID || row.to_id === SIGMA_AI_BOT_USER_ID) surface = 'sigma';
  else if (row.from_id !== MAIN_AI_BOT_USER_ID && row.to_id !== MAIN_AI_BOT_USER_ID) surface = null;
  else if (typeof row.plaintext === 'string' && row.plaintext.includes('studio_vessa') && is_persona_envelope(row.plaintext)) surface = 'studio_vessa';
  else surface = 'dm';
  surfaces.set(row, surface);
  return surface;
}

function is_persona_envelope(text: string): boolean {
  const meta = parse_envelope(text)?.meta;
  return typeof meta === 'object' && meta !== null && (meta as { ai_surface?: unknown }).ai_surface === 'studio_vessa';
}

/** Rows of the studio persona's chat, kept apart from the main bot's chat. */
export function is_persona_row(row: LocalMessageRow): boolean {
  return row_surface(row) === 'studio_vessa';
}

/**
 * An incoming message of a direct chat that the user has not seen here and the server does not
 * report read. Only direct-chat rows qualify: a topic or vault key is never a sender's id.
 */
export function is_unseen_incoming(row: LocalMessageRow): boolean {
  return row.from_id === row.peerId && row.seenLocal !== true && row.read !== true && is_consistent_row(row) && !is_row_deleted(row);
}

/** What the unread counts count: unseen incoming rows outside the studio persona's chat. */
export function counts_as_unread(row: LocalMessageRow): boolean {
  return is_unseen_incoming(row) && !is_persona_row(row);
}
