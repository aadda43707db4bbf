import { describe, expect, it } from 'vitest';
import { badge_count_text, compact_badges, compact_row_label, hover_card_position } from './compactRow';

describe('compact rail rows', () => {
  it.each([
    ['quiet', 0, 0, { mentions: 0, unread: 0 }, 'план'],
    ['unread only', 5, 0, { mentions: 0, unread: 5 }, 'план, непрочитано: 5'],
    ['mentions are not counted twice', 5, 2, { mentions: 2, unread: 3 }, 'план, упоминания: 2, непрочитано: 3'],
    ['every unread one a mention', 2, 2, { mentions: 2, unread: 0 }, 'план, упоминания: 2'],
    ['more mentions than unread never goes negative', 1, 3, { mentions: 3, unread: 0 }, 'план, упоминания: 3'],
  ])('%s', (_, unread_count, mention_count, badges, label) => {
    const topic = { name: 'план', unread_count, mention_count };
    expect(compact_badges(topic)).toEqual(badges);
    expect(compact_row_label(topic)).toBe(label);
  });

  it.each([
    [1, '1'],
    [99, '99'],
    [100, '99+'],
  ])('the badge shows %i as %s', (count, text) => {
    expect(badge_count_text(count)).toBe(text);
  });

  const view = { width: 1200, height: 800 };
  it.each([
    ['beside the row', { right: 120, top: 200 }, { left: 132, top: 200 }],
    ['kept inside on the right', { right: 1100, top: 200 }, { left: 924, top: 200 }],
    ['kept inside at the bottom', { right: 120, top: 760 }, { left: 132, top: 688 }],
    ['kept inside at the top', { right: 120, top: -40 }, { left: 132, top: 12 }],
  ])('the hover card: %s', (_, row, position) => {
    expect(hover_card_position(row, { height: 100 }, view)).toEqual(position);
  });
});
