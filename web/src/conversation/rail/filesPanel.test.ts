import { describe, expect, it } from 'vitest';
import { make_file_envelope, make_image_envelope, make_reaction_envelope, make_text_envelope, make_voice_envelope, tombstone_envelope, type LocalMessageRow } from '../../messaging';
import { chat_file_entries } from './filesPanel';

const image = { kind: 'image' as const, storage: 'dm' as const, peer_id: 'p', blob_id: 'b1', mime: 'image/png', width: 2, height: 2 };
const file = { kind: 'file' as const, storage: 'dm' as const, peer_id: 'p', blob_id: 'b2', mime: 'application/pdf', filename: 'отчёт.pdf', byte_length: 10 };
const voice = { kind: 'voice' as const, storage: 'dm' as const, peer_id: 'p', blob_id: 'b3', mime: 'audio/webm', duration_ms: 900, waveform: [] };

const row = (id: string, plaintext: string, patch: Partial<LocalMessageRow> = {}): LocalMessageRow => ({
  id,
  peerId: 'p',
  from_id: 'p',
  to_id: 'me',
  created_at: Number(id.slice(1)),
  plaintext,
  ...patch,
});

describe('the files panel', () => {
  it('lists pictures, files and voice newest first, skipping text, reactions and deleted rows', () => {
    const rows = [
      row('m1', make_image_envelope('', [image])),
      row('m2', make_text_envelope('привет')),
      row('m3', make_file_envelope('', file)),
      row('m4', make_reaction_envelope('m1', '👍', 'add')),
      row('m5', make_image_envelope('закат', [image]), { deleted: true }),
      row('m6', tombstone_envelope()),
      row('m7', make_voice_envelope(voice)),
      row('m8', make_image_envelope('  <b>закат</b>  ', [image])),
    ];
    expect(chat_file_entries(rows)).toEqual([
      { messageId: 'm8', createdAt: 8, kind: 'image', label: '<b>закат</b>' },
      { messageId: 'm7', createdAt: 7, kind: 'voice', label: '🎤 Голосовое' },
      { messageId: 'm3', createdAt: 3, kind: 'file', label: 'отчёт.pdf' },
      { messageId: 'm1', createdAt: 1, kind: 'image', label: 'Фото' },
    ]);
  });

  it('stops at 40 entries, the newest ones', () => {
    const rows = Array.from({ length: 100 }, (_, i) => row(`m${i}`, make_image_envelope('', [image])));
    const entries = chat_file_entries(rows);
    expect(entries).toHaveLength(40);
    expect(entries[0].messageId).toBe('m99');
    expect(entries[39].messageId).toBe('m60');
  });

  it('skips rows whose text is not an envelope at all', () => {
    expect(chat_file_entries([row('m1', '{"content_type":"image"'), row('m2', 'null'), row('m3', '[]')])).toEqual([]);
  });
});
