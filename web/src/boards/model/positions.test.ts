import { describe, expect, it } from 'vitest';
import { cards_by_column, compare_cards, ordered_checklist } from './ordering';
import { card_drop_position, column_position_patches, provisional_position, type DropTarget } from './positions';
import type { BoardCard } from './records';

function card(id: string, position: number, column_id = 'a', created_at = 0): BoardCard {
  return {
    id,
    column_id,
    title: id,
    description: null,
    position,
    created_at,
    is_done: false,
    assignee_id: null,
    assignees: [],
    labels: [],
    checklist: [],
    color_variant: null,
    due_at: null,
    comments_count: 0,
    attachments_images_count: 0,
    attachments_files_count: 0,
  };
}

describe('card order', () => {
  it.each([
    ['position first', [card('x', 2), card('y', 1)], ['y', 'x']],
    ['a fraction between whole numbers', [card('x', 3), card('y', 2.5), card('z', 2)], ['z', 'y', 'x']],
    ['equal positions by creation time', [card('x', 1, 'a', 20), card('y', 1, 'a', 10)], ['y', 'x']],
    ['negative positions before the rest', [card('x', 1), card('y', -0.5)], ['y', 'x']],
  ])('%s', (_, cards, ids) => {
    expect([...cards].sort(compare_cards).map((c) => c.id)).toEqual(ids);
  });

  it('lists every column, and leaves out cards of columns the board does not have', () => {
    const lists = cards_by_column(
      [
        { id: 'a', name: 'A', position: 0 },
        { id: 'b', name: 'B', position: 1 },
      ],
      [card('x', 2, 'a'), card('y', 1, 'a'), card('lost', 1, 'gone')],
    );
    expect([...lists.keys()]).toEqual(['a', 'b']);
    expect(lists.get('a')?.map((c) => c.id)).toEqual(['y', 'x']);
    expect(lists.get('b')).toEqual([]);
  });

  it('orders checklist items by position, then id', () => {
    const items = [
      { id: 'b', text: '', done: false, position: 1 },
      { id: 'a', text: '', done: false, position: 2 },
      { id: 'a0', text: '', done: false, position: 1 },
    ];
    expect(ordered_checklist(items).map((i) => i.id)).toEqual(['a0', 'b', 'a']);
  });
});

describe('drop positions', () => {
  const column = [card('c1', 1), card('c2', 2), card('c3', 3)];
  const others = (without: string) => column.filter((c) => c.id !== without);
  const over = (id: string): DropTarget => ({ kind: 'card', id });

  it.each<[string, BoardCard, DropTarget, string, BoardCard[], number | null]>([
    ['the third moved up onto the second', column[2], over('c2'), 'a', others('c3'), 1.5],
    ['the first moved down onto the last', column[0], over('c3'), 'a', others('c1'), 4],
    ['the first moved down onto the second', column[0], over('c2'), 'a', others('c1'), 2.5],
    ['the last moved up onto the first', column[2], over('c1'), 'a', others('c3'), 0],
    ['onto the first card of another column', card('x', 9, 'b'), over('c1'), 'a', column, 0],
    ['onto a middle card of another column', card('x', 9, 'b'), over('c3'), 'a', column, 2.5],
    ['onto another column', card('x', 9, 'b'), { kind: 'column', id: 'a' }, 'a', column, 4],
    ['into an empty column', card('x', 9, 'b'), { kind: 'column', id: 'e' }, 'e', [], 1],
    ['onto itself in its own column', column[1], over('c2'), 'a', others('c2'), null],
    ['onto a card that is not in the column', column[0], over('elsewhere'), 'a', others('c1'), null],
  ])('%s', (_, dragged, target, columnId, rest, expected) => {
    expect(card_drop_position({ dragged, target, columnId, others: rest, working: dragged })).toBe(expected);
  });

  it('keeps the provisional position of a card carried into another column', () => {
    const dragged = card('x', 9, 'b');
    const working = { ...dragged, column_id: 'a', position: 1.5 };
    expect(card_drop_position({ dragged, target: over('x'), columnId: 'a', others: column, working })).toBe(1.5);
    // Not carried there: at the end.
    expect(card_drop_position({ dragged, target: over('x'), columnId: 'a', others: column, working: dragged })).toBe(4);
  });

  it.each([
    ['before the hovered card', 'c2', 1.5],
    ['before the first card', 'c1', 0],
    ['at the end without a hovered card', null, 4],
    ['at the end over a card of elsewhere', 'zz', 4],
  ])('places a card carried into a column %s', (_, overId, expected) => {
    expect(provisional_position(column, overId)).toBe(expected);
  });

  it('places the first card of an empty column at 1', () => {
    expect(provisional_position([], null)).toBe(1);
  });

  it('halves the gap at one spot again and again without renumbering', () => {
    let below = card('b', 2);
    const top = card('t', 1);
    for (let i = 0; i < 30; i++) {
      const position = card_drop_position({ dragged: card(`n${i}`, 5, 'z'), target: over('b'), columnId: 'a', others: [top, below], working: undefined });
      expect(position).toBeGreaterThan(top.position);
      expect(position).toBeLessThan(below.position);
      below = card('b', position as number);
    }
  });
});

describe('column reorder', () => {
  it('patches only the columns whose index changed', () => {
    const ordered = [
      { id: 'c', name: '', position: 2 },
      { id: 'a', name: '', position: 0 },
      { id: 'b', name: '', position: 1 },
      { id: 'd', name: '', position: 3 },
    ];
    expect(column_position_patches(ordered)).toEqual([
      { id: 'c', position: 0 },
      { id: 'a', position: 1 },
      { id: 'b', position: 2 },
    ]);
  });

  it('patches columns whose stored positions have gaps', () => {
    expect(column_position_patches([{ id: 'a', name: '', position: 0 }, { id: 'b', name: '', position: 5 }])).toEqual([{ id: 'b', position: 1 }]);
  });
});
