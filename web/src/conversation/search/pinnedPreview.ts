// What the pinned list shows for each pinned message.
import { envelope_list_preview, type LocalMessageRow, type PinnedMessage } from '../core';
import { panel_time_label } from '../display/timeLabels';

export type PinnedEntry = { messageId: string; author: string; time: string; preview: string };

const text_field = (value: unknown) => (typeof value === 'string' ? value : '');
const number_field = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : null);

/** A loaded message shows its own line; otherwise the server's preview, never a sealed body. */
export function pinned_preview(pin: PinnedMessage, rowsById: ReadonlyMap<string, LocalMessageRow>): string {
  const row = rowsById.get(pin.message_id);
  if (row) return envelope_list_preview(row.plaintext);
  const preview = text_field(pin.body_preview);
  return preview.startsWith('enc:v1:') ? 'Сообщение' : preview;
}

export function pinned_entry(pin: PinnedMessage, rowsById: ReadonlyMap<string, LocalMessageRow>): PinnedEntry {
  const author = text_field(pin.author_username) || text_field(pin.from_id).slice(0, 8) || '—';
  const at = number_field(pin.created_at) ?? number_field(pin.pinned_at);
  return { messageId: pin.message_id, author, time: at === null ? '' : panel_time_label(at), preview: pinned_preview(pin, rowsById).trim() || 'Сообщение' };
}
