// The rail's list of what was sent as pictures, files and voice in the loaded history.
import { envelope_list_preview, is_row_deleted, parse_envelope, type LocalMessageRow } from '../core';

export const FILES_PANEL_LIMIT = 40;

export type ChatFileKind = 'image' | 'file' | 'voice';

export type ChatFileEntry = { messageId: string; createdAt: number; kind: ChatFileKind; label: string };

const DEFAULT_LABELS: Record<ChatFileKind, string> = { image: 'Фото', file: 'Файл', voice: 'Голосовое' };

/** Rows oldest first (the list's order); entries newest first, at most 40. */
export function chat_file_entries(rows: readonly LocalMessageRow[]): ChatFileEntry[] {
  const entries: ChatFileEntry[] = [];
  for (let index = rows.length - 1; index >= 0 && entries.length < FILES_PANEL_LIMIT; index -= 1) {
    const row = rows[index];
    if (is_row_deleted(row)) continue;
    const kind = parse_envelope(row.plaintext)?.content_type;
    if (kind !== 'image' && kind !== 'file' && kind !== 'voice') continue;
    const label = envelope_list_preview(row.plaintext).trim() || DEFAULT_LABELS[kind];
    entries.push({ messageId: row.id, createdAt: row.created_at, kind, label });
  }
  return entries;
}
