import { describe, expect, it } from 'vitest';
import { card_title, snippet_for_display } from './recentText';

describe('recent cards', () => {
  it.each([
    [null, '—'],
    ['  \u200b ', '—'],
    ['+ Привет', 'Добавлено: Привет'],
    ['~ abc · − def ·- ghi', 'Изменено: abc · Удалено: def · Удалено: ghi'],
    ['+ a\u0007b\n\tc', 'Добавлено: a b c'],
    ['Изменено: Изменено: x', 'Изменено: x'],
    ['~ Изменено:  x', 'Изменено: x'],
    ['Добавлен заголовок•Перемещён блок', 'Добавлен заголовок · Перемещён блок'],
  ])('%j reads %j', (snippet, shown) => {
    expect(snippet_for_display(snippet)).toBe(shown);
  });

  it.each([
    ['  ', 'Без названия'],
    ['Короткое', 'Короткое'],
    ['Ровно13знаков', 'Ровно13знаков'],
    ['Четырнадцать14', 'Четырнадцать1..'],
  ])('the title %j shows as %j', (title, shown) => {
    expect(card_title(title)).toBe(shown);
  });
});
