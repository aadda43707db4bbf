// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { holds_only_empty_break, insert_into, offset_of, read_text_from, remove_whole_shortcode, render_text_into, write_selection, read_selection } from './composerText';
import { composer_key_action, enter_breaks_line } from './enterRules';
import { apply_mention, mention_query, mention_suggestions } from './mentions';

function element(text: string): HTMLElement {
  const div = document.createElement('div');
  div.contentEditable = 'true';
  document.body.appendChild(div);
  render_text_into(div, text);
  return div;
}

describe('composer text and content', () => {
  it.each(['plain', 'a :heart: b', 'two\nlines', 'ends with a break\n', ':nope: stays', ':heart::smile:', ''])('%j survives a round trip', (text) => {
    expect(read_text_from(element(text))).toBe(text);
  });

  it('turns a known shortcode into a chip and leaves an unknown one as text', () => {
    const div = element('x :heart: :nope:');
    const chips = div.querySelectorAll('.chat-shell__composer-inline-emoji');
    expect(chips).toHaveLength(1);
    expect((chips[0] as HTMLElement).dataset.emojiKey).toBe('heart');
    expect(chips[0].getAttribute('contenteditable')).toBe('false');
  });

  it('keeps markup typed as text', () => {
    const div = element('<img src=x onerror=alert(1)>');
    expect(div.querySelector('img')).toBeNull();
    expect(read_text_from(div)).toBe('<img src=x onerror=alert(1)>');
  });

  it('counts a chip as its shortcode when mapping the caret', () => {
    const div = element('ab:heart:cd');
    write_selection(div, 9);
    expect(read_selection(div)).toEqual({ start: 9, end: 9 });
    write_selection(div, 2, 11);
    expect(read_selection(div)).toEqual({ start: 2, end: 11 });
  });

  it('snaps a position inside a chip to its nearer side', () => {
    const div = element('ab:heart:cd');
    const chip = div.querySelector('.chat-shell__composer-inline-emoji')!;
    expect(offset_of(div, chip, 0)).toBe(2);
    expect(offset_of(div, chip, 1)).toBe(9);
  });

  it('reads the empty line break editors leave behind', () => {
    const div = document.createElement('div');
    div.innerHTML = '<div><br></div>';
    expect(holds_only_empty_break(div)).toBe(true);
    div.innerHTML = 'x<br>';
    expect(holds_only_empty_break(div)).toBe(false);
  });

  it('removes a whole shortcode with Backspace after it or Delete before it', () => {
    expect(remove_whole_shortcode('hi :heart:', 10, 'Backspace')).toEqual({ text: 'hi ', caret: 3 });
    expect(remove_whole_shortcode(':heart: hi', 0, 'Delete')).toEqual({ text: ' hi', caret: 0 });
    expect(remove_whole_shortcode('hi :nope:', 9, 'Backspace')).toBeNull();
  });

  it('inserts over the selection, or at the end without one', () => {
    expect(insert_into('hello', { start: 1, end: 4 }, '\n')).toEqual({ text: 'h\no', caret: 2 });
    expect(insert_into('hello', null, '!')).toEqual({ text: 'hello!', caret: 6 });
  });
});

describe('Enter rules', () => {
  const key = (fields: Partial<Parameters<typeof composer_key_action>[0]> = {}) => ({ key: 'Enter', shiftKey: false, ...fields });

  it.each([
    ['Enter on a desktop sends', key(), false, 'send'],
    ['Shift+Enter on a desktop breaks the line', key({ shiftKey: true }), false, 'newline'],
    ['Enter during a composition does nothing', key({ isComposing: true }), false, 'none'],
    ['Enter with key code 229 is a composition', key({ keyCode: 229 }), false, 'none'],
    ['Enter on a phone breaks the line', key(), true, 'newline'],
    ['NumpadEnter sends', key({ key: 'Unidentified', code: 'NumpadEnter' }), false, 'send'],
    ['a letter does nothing', key({ key: 'a' }), false, 'none'],
  ])('%s', (_name, event, breaksLine, kind) => {
    expect(composer_key_action(event, breaksLine, null).kind).toBe(kind);
  });

  it('moves and picks hints instead of sending', () => {
    const hints = { count: 3, active: 2 };
    expect(composer_key_action(key({ key: 'ArrowDown' }), false, hints)).toEqual({ kind: 'hint-move', active: 2 });
    expect(composer_key_action(key({ key: 'ArrowUp' }), false, { count: 3, active: 0 })).toEqual({ kind: 'hint-move', active: 0 });
    expect(composer_key_action(key(), false, hints).kind).toBe('hint-pick');
    expect(composer_key_action(key({ key: 'Tab' }), true, hints).kind).toBe('hint-pick');
    expect(composer_key_action(key(), true, hints).kind).toBe('newline');
  });

  it.each([
    [true, { coarsePointer: true, noHover: false, touchPoints: 0 }, true],
    [true, { coarsePointer: false, noHover: false, touchPoints: 5 }, true],
    [true, { coarsePointer: false, noHover: false, touchPoints: 0 }, false],
    [false, { coarsePointer: true, noHover: true, touchPoints: 5 }, false],
  ])('narrow %s with %j breaks lines: %s', (narrow, media, expected) => {
    expect(enter_breaks_line(narrow, media)).toBe(expected);
  });
});

describe('mentions', () => {
  const free = { isEditing: false, hasAttachment: false };

  it.each([
    ['hi @an', 'an'],
    ['hi @', ''],
    ['(@an', 'an'],
    ['mail a@b', null],
    ['@an b', null],
    ['/pay @an', null],
    ['  /pay @an', null],
    ['@' + 'x'.repeat(33), null],
    ['first\n@an', null],
  ])('%j queries %j', (text, query) => {
    expect(mention_query(text, free)?.query ?? null).toBe(query);
  });

  it('offers no mentions while editing or with an attachment', () => {
    expect(mention_query('@an', { isEditing: true, hasAttachment: false })).toBeNull();
    expect(mention_query('@an', { isEditing: false, hasAttachment: true })).toBeNull();
  });

  it('suggests members by name prefix, sorted, with their roles', () => {
    const members = [
      { user_id: '3', username: 'Anton', role: 'member' },
      { user_id: '1', username: 'anna', role: 'owner' },
      { user_id: '2', username: 'bob', role: 'admin' },
      { user_id: '4', username: 'ann_bot', role: 'bot', isAiBot: true },
    ];
    // English collation puts "ann_bot" before "anna".
    expect(mention_suggestions(members, 'AN')).toEqual([
      { id: '4', template: '@ann_bot', description: 'Вирт ¤' },
      { id: '1', template: '@anna', description: 'владелец' },
      { id: '3', template: '@Anton', description: 'участник' },
    ]);
  });

  it('replaces the typed mention with the name and a space', () => {
    const text = 'hi @an';
    expect(apply_mention(text, mention_query(text, free)!, 'anna')).toEqual({ text: 'hi @anna ', caret: 9 });
  });
});
