import { describe, expect, it } from 'vitest';
import type { DocPageNode } from '../model/records';
import { index_tree } from './treeModel';
import { visible_rows } from './visibleRows';

const page = (id: string, parent_id: string | null, position: number): DocPageNode => ({
  id,
  parent_id,
  title: id,
  icon_key: null,
  position,
  revision: 1,
  last_edit_snippet: null,
  is_published: false,
});

describe('visible_rows', () => {
  const tree = [page('b', null, 1000), page('a', null, 0), page('a2', 'a', 1000), page('a1', 'a', 0), page('a1x', 'a1', 0)];

  it('shows children only under expanded pages, in order, with their depth', () => {
    const rows = visible_rows(index_tree(tree), new Set(['a', 'a1']));
    expect(rows.map((row) => [row.node.id, row.depth, row.hasChildren])).toEqual([
      ['a', 0, true],
      ['a1', 1, true],
      ['a1x', 2, false],
      ['a2', 1, false],
      ['b', 0, false],
    ]);
    expect(visible_rows(index_tree(tree), new Set(['a1'])).map((row) => row.node.id)).toEqual(['a', 'b']);
  });

  it('draws a chain 5,000 deep without running out of stack', () => {
    const chain = Array.from({ length: 5000 }, (_, i) => page(`p${i}`, i === 0 ? null : `p${i - 1}`, 0));
    const rows = visible_rows(index_tree(chain), new Set(chain.map((node) => node.id)));
    expect(rows).toHaveLength(5000);
    expect(rows[4999].depth).toBe(4999);
  });
});
