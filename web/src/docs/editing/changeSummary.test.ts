import { describe, expect, it } from 'vitest';
import { doc_change_summary, join_summaries, type BlockChange } from './changeSummary';
import { page_title_text } from './titleText';

const paragraph = (text: string) => ({ type: 'paragraph', content: text ? [{ type: 'text', text, styles: {} }] : [], children: [] });

describe('change summaries', () => {
  it.each<[string, BlockChange[], string | null]>([
    ['a paragraph with text', [{ type: 'insert', block: paragraph('Привет') }], 'Добавлено: Привет'],
    ['an empty heading', [{ type: 'insert', block: { type: 'heading', content: [], children: [] } }], 'Добавлен заголовок'],
    ['an image', [{ type: 'insert', block: { type: 'image', content: undefined, children: [] } }], 'Добавлено изображение'],
    ['an empty check item', [{ type: 'insert', block: { type: 'checkListItem', content: [], children: [] } }], 'Добавлен чеклист'],
    ['a deleted empty block', [{ type: 'delete', block: paragraph('') }], 'Удалён блок'],
    ['a move', [{ type: 'move', block: paragraph('x') }], 'Перемещён блок'],
    ['an update with children', [{ type: 'update', block: { ...paragraph('a'), children: [paragraph('b')] } }], 'Изменено: a b'],
    ['remote changes only', [{ type: 'insert', block: paragraph('x'), source: { type: 'yjs-remote' } }], null],
    ['nothing', [], null],
  ])('%s', (_case, changes, expected) => {
    expect(doc_change_summary(changes)).toBe(expected);
  });

  it('cuts long texts to 72 (deleted: 56) with "…", and reads table cells', () => {
    const long = 'x'.repeat(100);
    expect(doc_change_summary([{ type: 'insert', block: paragraph(long) }])).toBe(`Добавлено: ${'x'.repeat(71)}…`);
    expect(doc_change_summary([{ type: 'delete', block: paragraph(long) }])).toBe(`Удалено: ${'x'.repeat(55)}…`);
    const table = { type: 'table', content: { type: 'tableContent', rows: [{ cells: [[{ type: 'text', text: 'a' }], { type: 'tableCell', content: [{ type: 'text', text: 'b' }] }] }] }, children: [] };
    expect(doc_change_summary([{ type: 'insert', block: table }])).toBe('Добавлено: a b');
  });

  it('joins at most five, keeps 397 characters and "…" of a longer join, and drops control characters', () => {
    const six = Array.from({ length: 6 }, (_, i) => ({ type: 'insert' as const, block: paragraph(`p${i}`) }));
    expect(doc_change_summary(six)).toBe('Добавлено: p0 · Добавлено: p1 · Добавлено: p2 · Добавлено: p3 · Добавлено: p4');
    const wide = Array.from({ length: 5 }, () => ({ type: 'insert' as const, block: paragraph('y'.repeat(90)) }));
    const joined = doc_change_summary(wide)!;
    expect(Array.from(joined)).toHaveLength(398);
    expect(joined.endsWith('…')).toBe(true);
    expect(doc_change_summary([{ type: 'insert', block: paragraph('a\u200bb\u0007c') }])).toBe('Добавлено: a b c');
  });

  it('joins the summaries of a save and keeps 509 characters and "…" of a longer one', () => {
    expect(join_summaries([])).toBeNull();
    expect(join_summaries(['a', 'b'])).toBe('a · b');
    expect(Array.from(join_summaries(['z'.repeat(600)])!)).toHaveLength(510);
  });
});

describe('page titles', () => {
  it('turn line breaks into blanks and keep 512 characters', () => {
    expect(page_title_text('a\r\nb\rc\nd')).toBe('a b c d');
    expect(Array.from(page_title_text('я'.repeat(600)))).toHaveLength(512);
  });
});
