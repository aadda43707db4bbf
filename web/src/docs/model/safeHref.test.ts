import { describe, expect, it } from 'vitest';
import { safe_href } from './safeHref';

const WEB = 'http://127.0.0.1:8787/app';
const HOST = 'zev://desktop.localhost/';

describe('safe_href', () => {
  it.each([
    ['https://example.com/a?b#c', 'https://example.com/a?b#c'],
    ['HTTP://Example.com', 'http://example.com/'],
    ['  https://example.com  ', 'https://example.com/'],
    ['mailto:someone@example.com', 'mailto:someone@example.com'],
    ['tel:+7 900 000-00-00', 'tel:+7 900 000-00-00'],
    ['/p/token', 'http://127.0.0.1:8787/p/token'],
    ['?openDoc=a/b/c', 'http://127.0.0.1:8787/app?openDoc=a/b/c'],
  ])('%j links to %j', (raw, expected) => {
    expect(safe_href(raw, WEB)).toBe(expected);
  });

  it.each([
    'javascript:alert(1)',
    'JaVaScRiPt:alert(1)',
    ' javascript:alert(1)',
    'java\nscript:alert(1)',
    'java\tscript:alert(1)',
    '\u0000javascript:alert(1)',
    'javascript&colon;alert(1)'.replace('&colon;', ':'),
    'data:text/html,<script>alert(1)</script>',
    'DATA:text/html;base64,PHNjcmlwdD4=',
    'vbscript:msgbox(1)',
    'file:///etc/passwd',
    'blob:http://127.0.0.1:8787/x',
    '//evil.example/x',
    '/\\evil.example/x',
    '\\\\evil.example\\x',
    'zev://desktop.localhost/',
    '',
    '   ',
  ])('%j is no link', (raw) => {
    expect(safe_href(raw, WEB)).toBeNull();
  });

  it('keeps relative paths on the desktop host, whose origin reads "null", and refuses script there too', () => {
    expect(safe_href('/terms', HOST)).toBe('zev://desktop.localhost/terms');
    expect(safe_href('javascript:alert(1)', HOST)).toBeNull();
    expect(safe_href('//evil.example', HOST)).toBeNull();
    expect(safe_href('https://example.com', HOST)).toBe('https://example.com/');
  });

  it('refuses what is not text', () => {
    expect(safe_href(undefined, WEB)).toBeNull();
    expect(safe_href({ href: 'https://x' }, WEB)).toBeNull();
    expect(safe_href(42, WEB)).toBeNull();
  });
});
