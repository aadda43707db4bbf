// The texts of the library pane's cards: the short title and the last edit's summary as people
// read it ("Добавлено: …" for the stored "+ …").
import { shown_title } from '../model/records';

const CARD_TITLE_CHARS = 13;

export function card_title(title: string): string {
  const chars = Array.from(shown_title(title));
  return chars.length > CARD_TITLE_CHARS ? `${chars.slice(0, CARD_TITLE_CHARS).join('')}..` : chars.join('');
}

const PREFIXES: Array<[RegExp, string]> = [
  [/^\+ /, 'Добавлено: '],
  [/^~ /, 'Изменено: '],
  [/^[−-] /, 'Удалено: '],
];

function readable_part(part: string): string {
  let text = part;
  for (const [pattern, label] of PREFIXES) {
    if (pattern.test(text)) {
      text = text.replace(pattern, label);
      break;
    }
  }
  // "Изменено: Изменено: x" reads once.
  return text.replace(/^(Изменено: |Добавлено: |Удалено: )\s*\1/, '$1');
}

/** "—" for nothing; otherwise clean, one separator style, and each part's sign spelled out. */
export function snippet_for_display(snippet: string | null): string {
  const cleaned = (snippet ?? '')
    // eslint-disable-next-line no-control-regex
    .replace(/[\u0000-\u001f\u007f-\u009f\u200b-\u200d\ufeff]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  if (cleaned === '') return '—';
  return cleaned
    .split(/\s*[·•]\s*/)
    .filter((part) => part !== '')
    .map(readable_part)
    .join(' · ');
}
