import 'fake-indexeddb/auto';
import { beforeEach, describe, expect, it } from 'vitest';
import {
  add_recent_page,
  add_recent_query,
  clear_recent_queries,
  read_recent_pages,
  read_recent_queries,
  remove_recent_query,
  reset_search_store_connection,
} from './searchStore';

let root = 0;
const key = () => `ws:w:topic:${root}`;

beforeEach(() => {
  root += 1;
  reset_search_store_connection();
});

describe('recent queries', () => {
  it('keeps the newest first, at most 20, one per letter case, and none shorter than 2 characters', async () => {
    await add_recent_query(key(), 'plan');
    await add_recent_query(key(), ' x ');
    expect(await add_recent_query(key(), 'Plan')).toEqual(['Plan']);
    for (let i = 0; i < 25; i += 1) await add_recent_query(key(), `query ${i}`);
    const stored = await read_recent_queries(key());
    expect(stored).toHaveLength(20);
    expect(stored[0]).toBe('query 24');
    expect(await remove_recent_query(key(), 'query 24')).not.toContain('query 24');
    expect(await clear_recent_queries(key())).toEqual([]);
    expect(await read_recent_queries(key())).toEqual([]);
  });
});

describe('recently opened pages', () => {
  it('keeps five, newest first, one per page, titles trimmed and blanks named', async () => {
    for (let i = 1; i <= 6; i += 1) {
      await add_recent_page(key(), { id: `p${i}`, title: i === 3 ? '   ' : ` Page ${i} `, at: i, pathLabel: '', themeId: null, themeName: '', via: 'view' });
    }
    let pages = await read_recent_pages(key());
    expect(pages.map((page) => page.id)).toEqual(['p6', 'p5', 'p4', 'p3', 'p2']);
    expect(pages[0]).toMatchObject({ title: 'Page 6', pathLabel: null, themeName: null });
    expect(pages.find((page) => page.id === 'p3')?.title).toBe('Без названия');
    pages = await add_recent_page(key(), { id: 'p4', title: 'again', at: 10, pathLabel: 'Корневая', themeId: 't', themeName: 'Lib', via: 'edit' });
    expect(pages.map((page) => page.id)).toEqual(['p4', 'p6', 'p5', 'p3', 'p2']);
    expect(pages[0].via).toBe('edit');
  });

  it('libraries keep their own lists', async () => {
    await add_recent_page('vault:a', { id: 'x', title: 'x', at: 1, pathLabel: null, themeId: null, themeName: null, via: 'view' });
    expect(await read_recent_pages('vault:b')).toEqual([]);
  });
});
