// @vitest-environment jsdom
import { cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MessageText } from './MessageText';
import type { MentionContext } from './textSegments';

afterEach(cleanup);

const members: MentionContext = {
  memberIdsByName: new Map([
    ['anna', 'u-anna'],
    ['me_too', 'u-me'],
  ]),
  ownUserId: 'u-me',
};

function draw(text: string, mentions: MentionContext | null = null, onOpenProfile?: (id: string) => void) {
  const { container } = render(<MessageText text={text} mentions={mentions} onOpenProfile={onOpenProfile} />);
  const root = container.firstElementChild as HTMLElement;
  return {
    root,
    links: [...root.querySelectorAll('a')].map((a) => [a.textContent, a.getAttribute('href')]),
    mentions: [...root.querySelectorAll('.bubble__mention')].map((m) => [m.tagName.toLowerCase(), m.textContent]),
    icons: root.querySelectorAll('.bubble__inline-emoji').length,
  };
}

describe('message_text links', () => {
  it.each([
    ['see https://ex.com/a?b=1.', [['https://ex.com/a?b=1', 'https://ex.com/a?b=1']]],
    ['two http://a.org and https://b.org/x', [['http://a.org', 'http://a.org/'], ['https://b.org/x', 'https://b.org/x']]],
    ['bare example.com/path', [['example.com/path', 'http://example.com/path']]],
    ['mail me: a@b.com', []],
    ['ftp://files.org/x', []],
    ['javascript:alert(1)', []],
    ['JaVaScRiPt:alert(1)', []],
    ['java script:alert(1)', []],
    [' javascript :alert(1)', []],
    ['data:text/html,<script>alert(1)</script>', []],
    ['DATA:text/html;base64,PHNjcmlwdD4=', []],
    ['vbscript:msgbox(1)', []],
  ])('%j links %j', (text, expected) => {
    expect(draw(text).links).toEqual(expected);
  });

  it('ends a link at a right-to-left override so the address cannot disguise itself', () => {
    const { links, root } = draw('http://evil.com\u202Egnp.exe');
    expect(links).toEqual([['http://evil.com', 'http://evil.com/']]);
    expect(root.textContent).toBe('http://evil.com\u202Egnp.exe');
  });

  it('opens outside links in a new window without opener', () => {
    const a = draw('https://ex.com').root.querySelector('a')!;
    expect(a.target).toBe('_blank');
    expect(a.rel).toBe('noopener noreferrer');
  });

  it('keeps markup as text', () => {
    const { root } = draw('<img src=x onerror=alert(1)><script>alert(2)</script>');
    expect(root.querySelector('img, script')).toBeNull();
    expect(root.textContent).toContain('<script>');
  });

  it('keeps a 10,000-character word whole', () => {
    const word = 'x'.repeat(10_000);
    expect(draw(word).root.textContent).toBe(word);
  });
});

describe('message_text emoji', () => {
  it.each([
    [':heart:', 'bubble__text--emoji-only-single', 1],
    [' :heart:  :smile: \n', 'bubble__text--emoji-only-multi', 2],
    [':heart: hi', null, 1],
    [':nope:', null, 0],
    [':HEART:', null, 0],
    ['🙂', null, 0],
  ])('%j', (text, emojiClass, icons) => {
    const drawn = draw(text);
    expect(drawn.icons).toBe(icons);
    const classes = [...drawn.root.classList].filter((c) => c.startsWith('bubble__text--emoji-only'));
    expect(classes).toEqual(emojiClass ? [emojiClass] : []);
  });
});

describe('message_text mentions', () => {
  it.each([
    ['hi @anna!', [['button', '@anna']]],
    ['hi @Anna', [['button', '@Anna']]],
    ['@me_too look', [['span', '@me_too']]],
    ['mail anna@anna.org', []],
    ['hi @annabel', []],
    ['(@anna)', [['button', '@anna']]],
    ['@stranger', []],
  ])('%j', (text, expected) => {
    expect(draw(text, members, () => undefined).mentions).toEqual(expected);
  });

  it('opens the profile of the mentioned member', () => {
    const open = vi.fn();
    const { root } = draw('hi @anna', members, open);
    fireEvent.click(root.querySelector('button')!);
    expect(open).toHaveBeenCalledWith('u-anna');
    expect(root.querySelector('button')!.getAttribute('aria-label')).toBe('Профиль: @anna');
  });

  it('finds no mentions without a member map', () => {
    expect(draw('hi @anna').mentions).toEqual([]);
  });
});
