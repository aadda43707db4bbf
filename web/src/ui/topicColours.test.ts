import { describe, expect, it } from 'vitest';
import { TOPIC_COLOUR_CHIPS } from './topicColours';

describe('topic colours', () => {
  it('colour chips come in their order with their names', () => {
    expect(TOPIC_COLOUR_CHIPS.map((chip) => `${chip.variant} ${chip.label}`)).toEqual([
      'rose Розовый',
      'lime Лайм',
      'amber Янтарный',
      'crimson Малиновый',
      'muted Нейтральный',
      'soft Мягкий',
      'accent Акцент',
      'cyan Циан',
      'violet Фиолетовый',
      'alt Альтернативный',
    ]);
  });
});
