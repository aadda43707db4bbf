// @vitest-environment jsdom
import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { highlight_parts, render_search_highlight } from './highlight';

describe('search highlights', () => {
  it('marks only the hits, in any letter case, and closes an unclosed mark at the end', () => {
    expect(highlight_parts('a <MARK>b</Mark> c <mark>d')).toEqual([
      { text: 'a ', hit: false },
      { text: 'b', hit: true },
      { text: ' c ', hit: false },
      { text: 'd', hit: true },
    ]);
  });

  it('shows other markup of the service as its characters', () => {
    const { container } = render(<p>{render_search_highlight('<b>bold</b> <mark><img src=x onerror=alert(1)></mark>')}</p>);
    expect(container.querySelector('b')).toBeNull();
    expect(container.querySelector('img')).toBeNull();
    expect(container.textContent).toBe('<b>bold</b> <img src=x onerror=alert(1)>');
    expect(container.querySelector('.doc-fts-hit')?.textContent).toBe('<img src=x onerror=alert(1)>');
  });
});
