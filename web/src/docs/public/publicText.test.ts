import { describe, expect, it } from 'vitest';
import { parse_public_path } from './publicRoute';
import { public_path_label, reading_time_label, short_date } from './publicText';

const words = (n: number) => [{ type: 'paragraph', content: [{ type: 'text', text: Array.from({ length: n }, () => 'слово').join(' ') }], children: [] }];

describe('the public address', () => {
  it.each([
    ['/p/tok', { token: 'tok', pageId: null }],
    ['/p/tok/', { token: 'tok', pageId: null }],
    ['/p/tok/page-1', { token: 'tok', pageId: 'page-1' }],
    ['/p/a%2Fb/x%20y', { token: 'a/b', pageId: 'x y' }],
    ['/p/', null],
    ['/p', null],
    ['/p/a/b/c', null],
    ['/p/%E0%A4%A', null],
    ['/q/tok', null],
  ])('%j reads as %j', (path, route) => {
    expect(parse_public_path(path)).toEqual(route);
  });

  it('shortens tokens longer than eight characters and always the page id', () => {
    expect(public_path_label('12345678', 'abcdefghij')).toBe('/p/12345678/abcdefgh…');
    expect(public_path_label('123456789', 'abc')).toBe('/p/12345678…/abc…');
  });
});

describe('the page head', () => {
  it.each([
    [49, null],
    [50, '1 мин'],
    [500, '3 мин'],
    [1000, '5 мин'],
  ])('%d words read as %j', (n, label) => {
    expect(reading_time_label(words(n))).toBe(label);
  });

  it('counts words of children and table cells too', () => {
    const document = [{ type: 'paragraph', content: [], children: words(30) }, { type: 'table', content: { rows: [{ cells: [[{ type: 'text', text: Array(20).fill('w').join(' ') }]] }] } }];
    expect(reading_time_label(document)).toBe('1 мин');
  });

  it('writes the update date as dd.MM.yy and nothing for no date', () => {
    expect(short_date(new Date(2026, 0, 5, 12).toISOString())).toBe('05.01.26');
    expect(short_date('')).toBe('');
    expect(short_date('not a date')).toBe('');
  });
});
