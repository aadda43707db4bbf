// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { is_older_page, useOlderPageInBackground } from './olderPageInBackground';

const a = { id: 'a' };
const b = { id: 'b' };
const c = { id: 'c' };
const d = { id: 'd' };

describe('is_older_page', () => {
  it.each([
    ['rows added in front', [c, d], [a, b, c, d], true],
    ['the first page', [], [a, b], false],
    ['a new message at the newest end', [b, c], [b, c, d], false],
    ['a page in front and a new message', [b, c], [a, b, c, d], false],
    ['the same rows', [a, b], [a, b], false],
    ['fewer rows', [a, b, c], [b, c], false],
    ['the newest row replaced by a copy (an edit)', [b, c], [a, b, { ...c }], false],
    ['a row in the middle missing', [b, c, d], [a, b, d, d], false],
  ])('%s', (_, shown, next, expected) => {
    expect(is_older_page(shown, next)).toBe(expected);
  });
});

describe('useOlderPageInBackground', () => {
  function render_log() {
    const log: { ids: string[]; isDrawingOlder: boolean }[] = [];
    const view = renderHook(({ rows }) => {
      const drawn = useOlderPageInBackground(rows);
      log.push({ ids: drawn.rows.map((row) => row.id), isDrawingOlder: drawn.isDrawingOlder });
      return drawn;
    }, { initialProps: { rows: [c, d] } });
    return { log, view };
  }

  it('draws an older page in a second, background render and reports it until then', () => {
    const { log, view } = render_log();
    act(() => view.rerender({ rows: [a, b, c, d] }));
    expect(log.slice(1)).toEqual([
      { ids: ['c', 'd'], isDrawingOlder: true },
      { ids: ['a', 'b', 'c', 'd'], isDrawingOlder: false },
    ]);
    expect(view.result.current.isDrawingOlder).toBe(false);
  });

  it('shows any other change at once', () => {
    const { log, view } = render_log();
    act(() => view.rerender({ rows: [c, d, a] }));
    expect(log[1]).toEqual({ ids: ['c', 'd', 'a'], isDrawingOlder: false });
  });
});
