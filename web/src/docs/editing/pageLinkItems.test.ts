import { describe, expect, it } from 'vitest';
import type { DocPageNode } from '../model/records';
import { index_tree } from '../tree/treeModel';
import { MAX_PAGE_LINK_ITEMS, page_link_items } from './pageLinkItems';
import { upload_status_text } from './uploads';

const page = (id: string, title: string, parent_id: string | null = null): DocPageNode => ({
  id,
  parent_id,
  title,
  icon_key: null,
  position: 0,
  revision: 1,
  last_edit_snippet: null,
  is_published: false,
});

describe('page_link_items', () => {
  const tree = [page('a', 'План'), page('b', 'Отчёт', 'a'), page('c', '')];
  const index = index_tree(tree);

  it('offers pages whose title holds the text, any case, with their path', () => {
    expect(page_link_items(index, tree, 'ОТЧ')).toEqual([{ id: 'b', title: 'Отчёт', iconKey: null, pathLabel: 'План' }]);
    expect(page_link_items(index, tree, 'нет такой')).toEqual([]);
  });

  it('offers every page for no text, at most 24, untitled ones by their shown name', () => {
    const many = Array.from({ length: 40 }, (_, i) => page(`p${i}`, `P${i}`));
    expect(page_link_items(index_tree(many), many, '')).toHaveLength(MAX_PAGE_LINK_ITEMS);
    expect(page_link_items(index, tree, '').map((item) => item.title)).toEqual(['План', 'Отчёт', 'Без названия']);
  });
});

describe('upload_status_text', () => {
  it('shows the share of all bytes, kept within 2..100, when every size is known', () => {
    expect(upload_status_text(new Map([[1, { loaded: 1, total: 1000 }]]))).toEqual({ text: 'Загрузка изображений: 2%', percent: 2 });
    expect(upload_status_text(new Map([[1, { loaded: 500, total: 1000 }], [2, { loaded: 1000, total: 1000 }]]))?.text).toBe('Загрузка изображений: 75%');
  });

  it('counts the files when a size is unknown, and says nothing without uploads', () => {
    expect(upload_status_text(new Map([[1, { loaded: 5, total: null }], [2, { loaded: 0, total: 10 }]]))?.text).toBe('Загрузка изображений (2)…');
    expect(upload_status_text(new Map())).toBeNull();
  });
});
