// A long conversation for the screens fixture: text of varying length, some pictures and files,
// a reply and a reaction, oldest first.
import { make_file_envelope, make_image_envelope, make_reaction_envelope, make_text_envelope, type LocalMessageRow } from '../../../src/messaging';

export const ME = 'me-user';
export const PEER = 'peer-anna';

const WORDS = ['привет', 'как', 'дела', 'смотри', 'вот', 'это', 'интересно', 'завтра', 'встреча', 'в', 'десять', 'отлично', 'договорились', 'файл', 'отчёт'];

// One long message whose rare word stands far past its first lines.
export const LONG_INDEX = 150;
export const LONG_WORD = 'черновик';
const LONG_TEXT = `${'длинное начало сообщения без нужного слова '.repeat(12)}${LONG_WORD} квартального плана ${'и длинный хвост после него '.repeat(12)}`;

export function message_id(index: number): string {
  return `m-${index}`;
}

function text_of(index: number): string {
  const length = 3 + ((index * 7) % 23);
  const words = Array.from({ length }, (_, i) => WORDS[(index + i * 3) % WORDS.length]);
  return `${index}: ${words.join(' ')}`;
}

export function long_conversation(count: number, now = Date.now()): LocalMessageRow[] {
  const rows: LocalMessageRow[] = [];
  for (let index = 0; index < count; index += 1) {
    const from_id = index % 3 === 0 ? ME : PEER;
    let plaintext = make_text_envelope(text_of(index));
    if (index % 97 === 5) plaintext = make_file_envelope('', { kind: 'file', storage: 'dm', peer_id: PEER, blob_id: `f-${index}`, mime: 'application/pdf', filename: `отчёт-${index}.pdf`, byte_length: 2048 });
    if (index === count - 3) plaintext = make_text_envelope('Ответ на сообщение выше', message_id(count - 6));
    if (index === count - 2) plaintext = make_reaction_envelope(message_id(count - 4), '👍', 'add');
    if (index === LONG_INDEX) plaintext = make_text_envelope(LONG_TEXT);
    if (index % 211 === 7) plaintext = make_image_envelope('Подпись к фото', { kind: 'image', storage: 'dm', peer_id: PEER, blob_id: `i-${index}`, mime: 'image/png', width: 800, height: 600 }, null);
    rows.push({ id: message_id(index), peerId: PEER, from_id, to_id: from_id === ME ? PEER : ME, created_at: now - (count - index) * 60_000, plaintext, delivered: from_id === ME, read: from_id === ME });
  }
  return rows;
}
