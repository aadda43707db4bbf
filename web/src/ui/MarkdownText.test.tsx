// @vitest-environment jsdom
import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { MarkdownText } from './MarkdownText';

afterEach(cleanup);

function draw(text: string) {
  const { container } = render(<MarkdownText text={text} />);
  return { root: container, links: [...container.querySelectorAll('a')], images: [...container.querySelectorAll('img')] };
}

describe('markdown of other people', () => {
  it('draws GitHub-flavoured markdown', () => {
    const { root, links } = draw('**жирно** и ~~старое~~\n\n- [x] готово\n\nhttps://example.com/x');
    expect(root.querySelector('strong')?.textContent).toBe('жирно');
    expect(root.querySelector('del')?.textContent).toBe('старое');
    expect(root.querySelector('input[type="checkbox"]')).not.toBeNull();
    expect(links.map((a) => [a.href, a.target, a.rel])).toEqual([['https://example.com/x', '_blank', 'noopener noreferrer']]);
  });

  it.each([
    ['a script tag', '<script>alert(1)</script>'],
    ['an image with a handler', '<img src=x onerror=alert(1)>'],
    ['a link tag', '<a href="javascript:alert(1)">x</a>'],
  ])('shows raw HTML (%s) as text', (_, text) => {
    const { root, links, images } = draw(text);
    expect(root.textContent).toContain(text);
    expect(root.querySelector('script')).toBeNull();
    expect(links).toEqual([]);
    expect(images).toEqual([]);
  });

  it.each([
    ['a script link', '[нажми](javascript:alert(1))'],
    ['a data link', '[нажми](data:text/html,<script>alert(1)</script>)'],
    ['a relative link', '[нажми](/api/boards)'],
  ])('draws %s as plain text', (_, text) => {
    const { root, links } = draw(text);
    expect(links).toEqual([]);
    expect(root.textContent).toContain('нажми');
  });

  it('draws only web pictures', () => {
    expect(draw('![a](data:image/png;base64,AAAA)').images).toEqual([]);
    const { images } = draw('![b](https://example.com/b.png)');
    expect(images.map((img) => [img.src, img.getAttribute('referrerpolicy')])).toEqual([['https://example.com/b.png', 'no-referrer']]);
  });

  it.each([
    ['quotes', '>'.repeat(5000) + ' глубоко'],
    ['lists', Array.from({ length: 3000 }, () => '- ').join('') + 'глубоко'],
    ['indentation', Array.from({ length: 400 }, (_, i) => `${' '.repeat(i * 2)}- пункт`).join('\n')],
  ])('shows text nested thousands deep in %s as it was written', (_, text) => {
    const { root } = draw(text);
    expect(root.textContent).toContain(text.slice(-7));
    expect(root.querySelectorAll('blockquote, ul').length).toBe(0);
  });

  it('keeps its markdown around deeply indented code in a fence', () => {
    const code = Array.from({ length: 20 }, (_, i) => `${'    '.repeat(i)}{`).join('\n');
    const { root } = draw(`**до**\n\n\`\`\`\n${code}\n\`\`\`\n\nпосле`);
    expect(root.querySelector('strong')?.textContent).toBe('до');
    expect(root.querySelector('pre code')?.textContent).toContain(`${'    '.repeat(19)}{`);
  });

  it('survives long runs of emphasis and brackets', () => {
    expect(() => draw('*'.repeat(10_000) + '['.repeat(5_000) + '_'.repeat(5_000))).not.toThrow();
  });
});
