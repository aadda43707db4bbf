import { describe, expect, it } from 'vitest';
import { make_reaction_envelope, make_text_envelope, type LocalMessageRow } from '../../messaging';
import { delivery_status_icon } from './deliveryStatus';
import { first_preview_url, is_download_url } from './linkRules';
import { strip_memory_markers } from './memoMarkers';
import { aggregate_reactions } from './reactions';
import { is_single_url_text } from './textSegments';
import { message_time_label, presence_label, relative_age_label, relative_time_label, short_age_label } from './timeLabels';

let clock = 1000;
function row(id: string, from_id: string, plaintext: string): LocalMessageRow {
  clock += 1;
  return { id, peerId: 'peer', from_id, to_id: 'x', created_at: clock, plaintext };
}
const react = (id: string, from: string, target: string, emoji: string, action: 'add' | 'remove') =>
  row(id, from, make_reaction_envelope(target, emoji, action));

describe('aggregate_reactions', () => {
  const target = row('m1', 'peer', make_text_envelope('hello'));

  it('takes reaction rows out of the visible list', () => {
    const { visible } = aggregate_reactions([target, react('r1', 'me', 'm1', 'heart', 'add')], 'me');
    expect(visible.map((r) => r.id)).toEqual(['m1']);
  });

  it('lets the last add or remove of one author win', () => {
    const addRemoveAdd = [target, react('r1', 'me', 'm1', 'heart', 'add'), react('r2', 'me', 'm1', 'heart', 'remove'), react('r3', 'me', 'm1', 'heart', 'add')];
    expect(aggregate_reactions(addRemoveAdd, 'me').byMessageId.m1).toEqual([{ emoji: 'heart', count: 1, ownSelected: true }]);
    const removedLast = [...addRemoveAdd, react('r4', 'me', 'm1', 'heart', 'remove')];
    expect(aggregate_reactions(removedLast, 'me').byMessageId.m1).toBeUndefined();
  });

  it('counts authors and sorts the own emoji first, then by count and key', () => {
    const rows = [
      target,
      react('r1', 'a', 'm1', 'laugh', 'add'),
      react('r2', 'b', 'm1', 'laugh', 'add'),
      react('r3', 'me', 'm1', 'skull', 'add'),
      react('r4', 'a', 'm1', 'flame', 'add'),
      react('r5', 'a', 'm1', 'annoyed', 'add'),
    ];
    expect(aggregate_reactions(rows, 'me').byMessageId.m1).toEqual([
      { emoji: 'skull', count: 1, ownSelected: true },
      { emoji: 'laugh', count: 2, ownSelected: false },
      { emoji: 'annoyed', count: 1, ownSelected: false },
      { emoji: 'flame', count: 1, ownSelected: false },
    ]);
  });

  it('ignores reactions to messages that are not loaded or are reactions themselves', () => {
    const rows = [target, react('r1', 'a', 'gone', 'heart', 'add'), react('r2', 'a', 'r1', 'heart', 'add')];
    expect(aggregate_reactions(rows, 'me').byMessageId).toEqual({});
  });
});

describe('delivery_status_icon', () => {
  it.each([
    [{ failed: true, pending: true, queued: true }, true, 'circle-x'],
    [{ pending: true, queued: true }, false, 'clock'],
    [{ pending: true }, false, 'circle-small'],
    [{ read: true }, true, 'check-check'],
    [{ delivered: true }, true, 'check'],
    [{}, true, 'check'],
    [{ read: true }, false, null],
  ])('%j with receipts %s shows %s', (flags, receipts, icon) => {
    expect(delivery_status_icon(flags as Partial<LocalMessageRow>, receipts)).toBe(icon);
  });
});

describe('strip_memory_markers', () => {
  it.each([
    ['[MEMO_ADD: likes tea ]Hello  \n\n\n\nWorld', 'Hello\n\nWorld'],
    ['Hi [MEMO_AUTO:x] there', 'Hi  there'],
    ['Answer [MEMO_REMOVE: never closed', 'Answer'],
    ['[memo_add:lower] stays', '[memo_add:lower] stays'],
  ])('%j', (text, expected) => {
    expect(strip_memory_markers(text)).toBe(expected);
  });
});

describe('link previews', () => {
  it.each([
    ['look https://ex.com/page and https://other.org', 'https://ex.com/page'],
    ['[docs](https://docs.ex.com/a)', 'https://docs.ex.com/a'],
    ['[bad](javascript:alert(1))', null],
    ['nothing here', null],
  ])('%j previews %s', (caption, url) => {
    expect(first_preview_url(caption)).toBe(url);
  });

  it.each([
    ['https://ex.com/app.ZIP', true],
    ['https://ex.com/a.tar.gz', true],
    ['https://ex.com/a.tar.bz2', true],
    ['https://ex.com/zip', false],
    ['https://ex.com/dir.zip/page', false],
    ['https://ex.com/page.html', false],
  ])('%s is a download: %s', (url, expected) => {
    expect(is_download_url(url)).toBe(expected);
  });

  it.each([
    [' https://ex.com/a ', true],
    ['https://ex.com/a and more', false],
    ['ex.com', true],
    ['a@b.com', false],
  ])('%j is one address: %s', (text, expected) => {
    expect(is_single_url_text(text)).toBe(expected);
  });
});

describe('time labels', () => {
  const now = new Date(2025, 4, 20, 15, 30).getTime();
  const ago = (ms: number) => new Date(now - ms).toISOString();
  const MIN = 60_000;
  const DAY = 24 * 60 * MIN;

  it.each([
    [30_000, 'только что', 'сейчас'],
    [5 * MIN, '5 минут назад', '5 мин.'],
    [3 * 60 * MIN, '3 часа назад', '3 ч.'],
    [DAY, 'вчера', '1 д.'],
    [14 * DAY, '2 недели назад', '2 нед.'],
    [60 * DAY, '2 месяца назад', '2 мес.'],
    [800 * DAY, '2 года назад', '2 г.'],
  ])('%i ms ago', (ms, relative, short) => {
    expect(relative_age_label(ago(ms), now)).toBe(relative);
    expect(short_age_label(ago(ms), now)).toBe(short);
  });

  it('gives nothing for an unreadable time', () => {
    expect(relative_age_label('not a date', now)).toBe('');
    expect(presence_label('offline', 'garbage', now)).toBe('');
  });

  it.each([
    ['typing', null, 'печатает…'],
    ['online', null, 'в сети'],
    ['idle', null, 'в сети'],
    ['offline', null, ''],
  ] as const)('presence %s', (status, seen, label) => {
    expect(presence_label(status, seen, now)).toBe(label);
  });

  it('says when an offline peer was last seen', () => {
    expect(presence_label('offline', ago(5 * MIN), now)).toBe('был(а) 5 минут назад');
  });

  it('labels message times by day', () => {
    expect(message_time_label(new Date(2025, 4, 20, 9, 5).getTime(), now)).toBe('09:05');
    expect(message_time_label(new Date(2025, 4, 19, 23, 0).getTime(), now)).toBe('вчера');
    expect(message_time_label(new Date(2025, 2, 3).getTime(), now)).toBe('3 марта');
  });

  it('labels documentation times by calendar day', () => {
    expect(relative_time_label(now - 10 * MIN, now)).toBe('10 мин. назад');
    expect(relative_time_label(new Date(2025, 4, 20, 1, 0).getTime(), now)).toBe('14 ч. назад');
    expect(relative_time_label(new Date(2025, 4, 19, 10, 0).getTime(), now)).toBe('вчера');
    expect(relative_time_label(new Date(2024, 0, 2).getTime(), now)).toBe('2 января 2024 г.');
  });
});
