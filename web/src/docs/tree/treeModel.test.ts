import { describe, expect, it } from 'vitest';
import type { DocPageNode } from '../model/records';
import { doc_drop_position, doc_path_label, full_path, index_tree, with_move } from './treeModel';

function node(id: string, parent: string | null, position: number, title = id): DocPageNode {
  return { id, parent_id: parent, title, icon_key: null, position, revision: 1, last_edit_snippet: null, is_published: false };
}

// top: a(0) b(1000) c(2000); a: a1(0) a2(1000); a1: a11(0)
const tree = [node('b', null, 1000), node('a', null, 0), node('c', null, 2000), node('a2', 'a', 1000), node('a1', 'a', 0), node('a11', 'a1', 0)];
const index = index_tree(tree);

describe('drop positions', () => {
  it.each([
    ['inside a page with children at 0 and 1000', 'c', 'a', 'inside', { parentId: 'a', position: 2000 }],
    ['inside a page without children', 'c', 'b', 'inside', { parentId: 'b', position: 0 }],
    ['before the first sibling', 'c', 'a', 'before', { parentId: null, position: -1000 }],
    ['after the last sibling', 'a', 'c', 'after', { parentId: null, position: 3000 }],
    ['between two siblings', 'c', 'b', 'before', { parentId: null, position: 500 }],
    ['after one sibling, before the next', 'c', 'a', 'after', { parentId: null, position: 500 }],
    ['beside itself among its siblings', 'a2', 'a1', 'after', { parentId: 'a', position: 1000 }],
    ['into another parent', 'b', 'a11', 'after', { parentId: 'a1', position: 1000 }],
  ] as const)('%s', (_case, dragged, target, zone, expected) => {
    expect(doc_drop_position(index, dragged, target, zone)).toEqual(expected);
  });

  it.each([
    ['before itself', 'a', 'a', 'before'],
    ['after itself', 'a', 'a', 'after'],
    ['inside itself', 'a', 'a', 'inside'],
    ['inside its own grandchild', 'a', 'a11', 'inside'],
    ['beside its own child', 'a', 'a1', 'after'],
    ['onto a page not in the tree', 'a', 'zz', 'inside'],
  ] as const)('is refused %s', (_case, dragged, target, zone) => {
    expect(doc_drop_position(index, dragged, target, zone)).toBeNull();
  });

  it('moves one page and leaves the others', () => {
    const moved = with_move(tree, 'c', { parentId: 'a', position: 2000 });
    expect(moved.find((n) => n.id === 'c')).toMatchObject({ parent_id: 'a', position: 2000 });
    expect(moved.filter((n) => n.id !== 'c')).toEqual(tree.filter((n) => n.id !== 'c'));
  });
});

describe('path labels', () => {
  const deep = index_tree([
    node('r', null, 0, 'Очень длинное название раздела'),
    node('m', 'r', 0, '  '),
    node('l', 'm', 0, 'Last'),
    node('p', 'l', 0, 'Page'),
  ]);
  it.each([
    ['r', 'Корневая'],
    ['m', 'Очень длинное ..'],
    ['l', 'Очень длинное .. / Без названия'],
    ['p', 'Очень длинное .. / … / Last'],
  ])('%s reads %j', (id, label) => {
    expect(doc_path_label(deep, id)).toBe(label);
  });
  it('joins the full path of the page for the filter', () => {
    expect(full_path(deep, 'p')).toBe('Очень длинное название раздела / Без названия / Last / Page');
  });
});
