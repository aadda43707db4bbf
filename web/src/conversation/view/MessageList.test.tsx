// @vitest-environment jsdom
import { cleanup, render } from '@testing-library/react';
import { createRef } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { make_reaction_envelope, make_text_envelope, type LocalMessageRow } from '../../messaging';
import { aggregate_reactions } from '../display/reactions';
import type { BubbleContext, BubbleMessage } from '../display/bubbleTypes';
import type { ConversationScroll } from '../scroll/useConversationScroll';
import { MessageList } from './MessageList';
import { row_permissions } from './rowPermissions';

// Every drawing of a bubble, by message id.
const drawn = vi.hoisted(() => new Map<string, number>());
vi.mock('../display/MessageBubble', () => ({
  MessageBubble: ({ message, entersQuietly }: { message: BubbleMessage; entersQuietly?: boolean }) => {
    drawn.set(message.row.id, (drawn.get(message.row.id) ?? 0) + 1);
    return (
      <span data-pinned={String(!!message.isPinned)} data-quiet={String(!!entersQuietly)} data-flash={String(!!message.isHighlighted)}>
        {message.text}
      </span>
    );
  },
}));

const text = (id: string, body: string, extra: Partial<LocalMessageRow> = {}): LocalMessageRow => ({
  id,
  peerId: 'peer',
  from_id: 'peer',
  to_id: 'me',
  created_at: Number(id.slice(1)),
  plaintext: make_text_envelope(body, extra.plaintext),
  ...extra,
});

const noop = () => undefined;
const context = { kind: 'dm', handlers: {} } as unknown as BubbleContext;
const scroll: ConversationScroll = {
  listRef: createRef() as ConversationScroll['listRef'],
  newestSentinelRef: createRef() as ConversationScroll['newestSentinelRef'],
  oldestSentinelRef: createRef() as ConversationScroll['oldestSentinelRef'],
  registerRow: noop,
  flashingId: null,
  scrollToMessage: noop,
  onScroll: noop,
  onImageLoad: noop,
};

/** The list as the conversation view feeds it: reactions counted afresh for every state. */
type ListProps = { messages: LocalMessageRow[]; pinned?: ReadonlySet<string>; flashingId?: string | null; isLoadingOlder?: boolean; hasMoreOlder?: boolean };

function List({ messages, pinned = new Set<string>(), flashingId = null, isLoadingOlder = false, hasMoreOlder = false }: ListProps) {
  const { visible, byMessageId } = aggregate_reactions(messages, 'me');
  const inputs = { kind: 'dm' as const, ownUserId: 'me', areActionsAllowed: true, canForward: true, pinnedIds: pinned };
  return (
    <MessageList
      rows={visible}
      rowsById={new Map(messages.map((row) => [row.id, row]))}
      reactions={byMessageId}
      context={context}
      permissionsOf={(row) => row_permissions(row, inputs)}
      isCompact={false}
      scroll={{ ...scroll, flashingId }}
      openMenuId={null}
      onMenuToggle={noop}
      isLoadingOlder={isLoadingOlder}
      hasMoreOlder={hasMoreOlder}
    />
  );
}

const history = (): LocalMessageRow[] => [
  text('m1', 'первое'),
  { ...text('m2', 'ответ'), plaintext: make_text_envelope('ответ', 'm1') },
  text('m3', 'третье'),
  { ...text('m4', ''), from_id: 'me', plaintext: make_reaction_envelope('m3', 'heart', 'add') },
];

beforeEach(() => drawn.clear());
afterEach(cleanup);

/** Draws `before`, forgets the count, then draws `after` and tells which rows drew again. */
function redrawn(before: Parameters<typeof List>[0], after: Parameters<typeof List>[0]): string[] {
  const view = render(<List {...before} />);
  drawn.clear();
  view.rerender(<List {...after} />);
  return [...drawn.keys()].sort();
}

describe('rows draw again only when their own data changes', () => {
  it.each<[string, (rows: LocalMessageRow[]) => Parameters<typeof List>[0], string[]]>([
    ['a new message arrives', (rows) => ({ messages: [...rows, text('m5', 'новое')] }), ['m5']],
    ['a message is edited', (rows) => ({ messages: rows.map((row) => (row.id === 'm3' ? { ...row, plaintext: make_text_envelope('исправлено'), edited: true } : row)) }), ['m3']],
    // The quote of the reply shows the parent's new text.
    ['a replied-to message is edited', (rows) => ({ messages: rows.map((row) => (row.id === 'm1' ? { ...row, plaintext: make_text_envelope('иначе') } : row)) }), ['m1', 'm2']],
    ['a reaction is added', (rows) => ({ messages: [...rows, { ...text('m6', ''), plaintext: make_reaction_envelope('m1', 'laugh', 'add') }] }), ['m1']],
    ['a message is pinned', (rows) => ({ messages: rows, pinned: new Set(['m2']) }), ['m2']],
    ['a row flashes after a jump', (rows) => ({ messages: rows, flashingId: 'm1' }), ['m1']],
    ['the same state comes again as new objects', (rows) => ({ messages: [...rows] }), []],
  ])('%s', (_name, change, expected) => {
    const rows = history();
    expect(redrawn({ messages: rows }, change(rows))).toEqual(expected);
  });

  it('shows what changed', () => {
    const rows = history();
    const view = render(<List messages={rows} />);
    view.rerender(<List messages={[...rows, text('m5', 'новое')]} pinned={new Set(['m1'])} />);
    expect(view.container.querySelector('[data-message-id="m5"]')?.textContent).toContain('новое');
    expect(view.container.querySelector('[data-message-id="m1"] [data-pinned]')?.getAttribute('data-pinned')).toBe('true');
    expect(view.container.querySelectorAll('.message-list__row')).toHaveLength(4);
  });
});

describe('the older-history indicator', () => {
  it('keeps its place while older history remains and shows only during a load', () => {
    const view = render(<List messages={history()} hasMoreOlder />);
    const indicator = view.container.querySelector('.message-list__older-loading');
    expect(indicator).not.toBeNull();
    expect(indicator!.classList.contains('message-list__older-loading--active')).toBe(false);
    expect(indicator!.getAttribute('aria-hidden')).toBe('true');

    view.rerender(<List messages={history()} hasMoreOlder isLoadingOlder />);
    // The same element, not a new one: a new element would move every row.
    expect(view.container.querySelector('.message-list__older-loading')).toBe(indicator);
    expect(indicator!.classList.contains('message-list__older-loading--active')).toBe(true);
    expect(indicator!.getAttribute('aria-hidden')).toBe('false');

    view.rerender(<List messages={history()} />);
    expect(view.container.querySelector('.message-list__older-loading')).toBeNull();
  });
});

describe('the enter animation', () => {
  const quiet = (view: ReturnType<typeof render>) =>
    [...view.container.querySelectorAll('.message-list__row')]
      .filter((row) => row.querySelector('[data-quiet="true"]'))
      .map((row) => row.getAttribute('data-message-id'))
      .sort();

  it('plays for the first rows and new ones, not for older history paged in', () => {
    const view = render(<List messages={[text('m5', 'пятое'), text('m6', 'шестое')]} />);
    expect(quiet(view)).toEqual([]);
    view.rerender(<List messages={[text('m3', 'третье'), text('m4', 'четвёртое'), text('m5', 'пятое'), text('m6', 'шестое'), text('m7', 'новое')]} />);
    expect(quiet(view)).toEqual(['m3', 'm4']);
  });

  it('keeps the jump highlight of a paged-in row', () => {
    const view = render(<List messages={[text('m5', 'пятое')]} />);
    view.rerender(<List messages={[text('m2', 'второе'), text('m5', 'пятое')]} flashingId="m2" />);
    const bubble = view.container.querySelector('[data-message-id="m2"] span')!;
    expect(bubble.getAttribute('data-quiet')).toBe('true');
    expect(bubble.getAttribute('data-flash')).toBe('true');
  });
});
