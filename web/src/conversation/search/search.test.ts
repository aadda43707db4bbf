import { describe, expect, it } from 'vitest';
import { make_reaction_envelope, make_text_envelope, make_voice_envelope, tombstone_envelope, type LocalMessageRow } from '../../messaging';
import { search_local_rows } from './localSearch';
import { preview_segments } from './previewSegments';

const shown = (segments: ReturnType<typeof preview_segments>) => segments.map((s) => (s.isMatch ? `[${s.text}]` : s.text)).join('');

describe('preview segments', () => {
  it('cuts a text without a query to 219 characters and "…"', () => {
    const segments = preview_segments('я'.repeat(300), '');
    expect(shown(segments)).toBe('я'.repeat(219) + '…');
  });

  it('shows "…" for an empty text', () => {
    expect(shown(preview_segments('', 'x'))).toBe('…');
  });

  it('marks a match case-insensitively with 44 characters before and 88 after', () => {
    const text = 'a'.repeat(100) + 'Слово' + 'b'.repeat(100);
    expect(shown(preview_segments(text, 'слово'))).toBe('…' + 'a'.repeat(44) + '[Слово]' + 'b'.repeat(88) + '…');
  });

  it('centres a 220-character window on a long match far into a long message', () => {
    const needle = 'искомое'.repeat(30); // 210 characters
    const text = 'x'.repeat(1_000) + needle + 'y'.repeat(1_000);
    const segments = preview_segments(text, needle);
    expect(segments[0].text).toBe('…');
    expect(segments[segments.length - 1].text).toBe('…');
    const window = segments.slice(1, -1).map((s) => s.text).join('');
    expect(window).toHaveLength(220);
    expect(segments.find((s) => s.isMatch)?.text).toBe(needle);
  });

  it('highlights the longer word when only it occurs', () => {
    expect(shown(preview_segments('встреча завтра в десять', 'утро встреча'))).toBe('[встреча] завтра в десять');
  });

  it('keeps markup as text', () => {
    expect(shown(preview_segments('<img src=x onerror=alert(1)> привет', 'привет'))).toBe('<img src=x onerror=alert(1)> [привет]');
  });
});

describe('the local search', () => {
  const row = (id: string, from_id: string, plaintext: string, patch: Partial<LocalMessageRow> = {}): LocalMessageRow => ({
    id,
    peerId: 'anna',
    from_id,
    to_id: 'x',
    created_at: Date.UTC(2026, 2, 5, 11, 7),
    plaintext,
    ...patch,
  });
  const rows = [
    row('m1', 'anna', make_text_envelope('Встреча завтра в десять')),
    row('m2', 'me', make_text_envelope('договорились о встрече')),
    row('m3', 'anna', make_reaction_envelope('m1', '👍', 'add')),
    row('m4', 'anna', tombstone_envelope()),
    row('m5', 'anna', make_text_envelope('встреча'), { deleted: true }),
    row('m6', 'me', make_voice_envelope({ kind: 'voice', storage: 'dm', peer_id: 'anna', blob_id: 'b', mime: 'audio/webm', duration_ms: 1, waveform: [] })),
    row('m7', 'anna', make_text_envelope('совсем другое')),
  ];

  it('finds matching messages, skipping reactions and deleted ones, with who wrote them', () => {
    const results = search_local_rows(rows, '  встреч ', { ownUserId: 'me', peerLabel: 'anna', isVault: false });
    expect(results.map((r) => [r.messageId, r.title]).sort()).toEqual([
      ['m1', '@anna'],
      ['m2', 'Вы'],
    ]);
    expect(results.every((r) => r.badge === null && r.segments.some((s) => s.isMatch))).toBe(true);
  });

  it('gives no titles in a vault and nothing for an empty query', () => {
    expect(search_local_rows(rows, 'другое', { ownUserId: 'me', peerLabel: '', isVault: true })[0].title).toBeNull();
    expect(search_local_rows(rows, '   ', { ownUserId: 'me', peerLabel: '', isVault: false })).toEqual([]);
  });

  it('returns at most 30 results', () => {
    const many = Array.from({ length: 80 }, (_, i) => row(`n${i}`, 'anna', make_text_envelope(`отчёт номер ${i}`)));
    expect(search_local_rows(many, 'отчёт', { ownUserId: 'me', peerLabel: 'anna', isVault: false })).toHaveLength(30);
  });
});

describe('hostile queries and texts', () => {
  const row = (id: string, text: string): LocalMessageRow => ({ id, peerId: 'anna', from_id: 'anna', to_id: 'me', created_at: 1, plaintext: make_text_envelope(text) });
  const rows = [
    row('plain', 'обычный текст без символов'),
    row('regex', 'цена (a+b)*[c] ^$ \\d{2} | .* ?'),
    row('markup', '<script>window.__pwned=1</script> <b>жирный</b>'),
    row('huge', `${'слово '.repeat(3_000)}конец`),
  ];
  const inputs = { ownUserId: 'me', peerLabel: 'anna', isVault: false };

  it.each([
    ['RegExp metacharacters as plain text', '(a+b)*[c]', 'regex', '(a+b)*[c]'],
    ['a lone backslash class', '\\d{2}', 'regex', '\\d{2}'],
    ['markup as text', '<script>', 'markup', '<script>'],
    ['a word far into a huge message', 'конец', 'huge', 'конец'],
  ])('%s', (_name, query, id, marked) => {
    const results = search_local_rows(rows, query, inputs);
    expect(results[0]?.messageId).toBe(id);
    expect(results[0].segments.find((s) => s.isMatch)?.text).toBe(marked);
  });

  it('answers a huge query without throwing, and its preview stays a 220-character window', () => {
    const query = '.*'.repeat(5_000);
    expect(() => search_local_rows(rows, query, inputs)).not.toThrow();
    const segments = preview_segments(rows[3].plaintext, `${'x'.repeat(50_000)} конец`);
    expect(segments.map((s) => s.text).join('').length).toBeLessThanOrEqual(222);
  });
});
