import { describe, expect, it } from 'vitest';
import { has_unsafe_link, safe_document } from './documentLinks';

const BASE = 'http://127.0.0.1:8787/';

const linkBlock = (href: string) => ({
  type: 'paragraph',
  props: {},
  content: [{ type: 'text', text: 'before ', styles: {} }, { type: 'link', href, content: [{ type: 'text', text: 'label', styles: { bold: true } }] }],
  children: [],
});

/** Links as people paste them: every case, spaces, control characters, other schemes. */
const HOSTILE = [
  'javascript:alert(1)',
  'JAVASCRIPT:alert(1)',
  '  javascript:alert(1)',
  'java\tscript:alert(1)',
  'data:text/html,<script>alert(1)</script>',
  'vbscript:msgbox(1)',
  '//evil.example/x',
  '/\\evil.example',
  'file:///etc/passwd',
];

describe('safe_document', () => {
  it.each(HOSTILE)('keeps the text of a link to %j and drops the link', (href) => {
    const [block] = safe_document([linkBlock(href)], BASE) as Array<{ content: unknown[] }>;
    expect(block.content).toEqual([
      { type: 'text', text: 'before ', styles: {} },
      { type: 'text', text: 'label', styles: { bold: true } },
    ]);
  });

  it('leaves a document of allowed links as the same object', () => {
    const document = [linkBlock('https://example.com'), linkBlock('mailto:a@example.com'), linkBlock('/p/abc')];
    expect(safe_document(document, BASE)).toBe(document);
  });

  it('cleans links in table cells and nested children without touching the input', () => {
    const table = {
      type: 'table',
      content: { type: 'tableContent', rows: [{ cells: [[{ type: 'link', href: 'javascript:x()', content: [{ type: 'text', text: 'cell', styles: {} }] }]] }] },
      children: [linkBlock('data:,x')],
    };
    const input = [table];
    const snapshot = JSON.stringify(input);
    const out = JSON.stringify(safe_document(input, BASE));
    expect(out).not.toContain('javascript:');
    expect(out).not.toContain('data:');
    expect(out).toContain('"cell"');
    expect(JSON.stringify(input)).toBe(snapshot);
  });

  it('reads anything but an array as an empty document', () => {
    expect(safe_document({ type: 'paragraph' }, BASE)).toEqual([]);
    expect(safe_document('[]', BASE)).toEqual([]);
  });

  it('walks a document nested 12,000 deep without running out of stack', () => {
    let block: Record<string, unknown> = linkBlock('javascript:deep()');
    for (let i = 0; i < 12000; i += 1) block = { type: 'paragraph', content: [], children: [block] };
    expect(has_unsafe_link([block], BASE)).toBe(true);
    const cleaned = safe_document([block], BASE);
    expect(has_unsafe_link(cleaned, BASE)).toBe(false);
  });
});
