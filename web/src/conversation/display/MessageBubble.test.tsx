// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  make_emoji_envelope,
  make_sticker_envelope,
  make_text_envelope,
  MAIN_AI_BOT_USER_ID,
  NEWS_CHANNEL_USER_ID,
  serialize_envelope,
  tombstone_envelope,
  type LocalMessageRow,
} from '../../messaging';
import { bubble_body } from './bubbleContentKind';
import type { BubbleContext } from './bubbleTypes';
import { MessageBubble } from './MessageBubble';

afterEach(cleanup);

const row = (fields: Partial<LocalMessageRow> = {}): LocalMessageRow => ({
  id: 'm1',
  peerId: 'peer',
  from_id: 'peer',
  to_id: 'me',
  created_at: Date.now(),
  plaintext: make_text_envelope('hello'),
  ...fields,
});

const systemAuto = serialize_envelope({ content_type: 'system_auto', body: 'Чек сформирован\nЗапросил: @anna\nСумма 10', reply_to: null, attachments: [] });
const checkout = serialize_envelope({
  content_type: 'ai_premium_checkout',
  body: '',
  reply_to: null,
  attachments: [],
  ai_premium_checkout: {
    payment_id: '6f1c2b3a-1d2e-4f5a-8b9c-0d1e2f3a4b5c',
    status: 'pending',
    nspk_link: 'https://pay.example/x',
    credits: 100,
    amount_rub: 990,
    tier_id: 't1',
  },
});

describe('bubble_body', () => {
  it.each([
    ['a text', make_text_envelope('hi :heart:'), 'peer', false, 'text'],
    ['one address alone', make_text_envelope(' https://ex.com/a '), 'peer', false, 'link-only'],
    ['one download address alone', make_text_envelope('https://ex.com/a.zip'), 'peer', false, 'text'],
    ['a system line from the service', systemAuto, NEWS_CHANNEL_USER_ID, false, 'system'],
    ['a forged system line from a contact', systemAuto, 'peer', false, 'text'],
    ['a top-up from a bot', checkout, MAIN_AI_BOT_USER_ID, false, 'premium-checkout'],
    ['a forged top-up from a contact', checkout, 'peer', false, 'text'],
    ['a known sticker', make_sticker_envelope('tavrick_Y2K', 'falling_star'), 'peer', false, 'sticker'],
    ['an unknown sticker', make_sticker_envelope('tavrick_Y2K', 'nope'), 'peer', false, 'text'],
    ['an emoji', make_emoji_envelope('heart'), 'peer', false, 'emoji'],
    ['a tombstone', tombstone_envelope(), 'peer', false, 'deleted'],
    ['text that is no envelope', '<b>raw</b>', 'peer', false, 'text'],
    ['an image with no valid reference', serialize_envelope({ content_type: 'image', body: 'cap', reply_to: null, attachments: [{ kind: 'image', blob_id: '..' }] }), 'peer', false, 'text'],
  ])('%s', (_name, text, from_id, inTopic, kind) => {
    expect(bubble_body(row({ from_id, plaintext: text }), text, inTopic).kind).toBe(kind);
  });

  it.each([
    ['the service confirmed', {}, 'premium-checkout'],
    ['still on its way', { pending: true }, 'text'],
    ['waiting in the outbox', { queued: true }, 'text'],
    ['refused by the service', { failed: true }, 'text'],
  ])('draws a server-only body in a topic as its card only once %s', (_name, flags, kind) => {
    expect(bubble_body(row({ from_id: 'me', plaintext: checkout, ...flags }), checkout, true).kind).toBe(kind);
  });

  it('shows an unknown sticker by its preview text', () => {
    const text = make_sticker_envelope('tavrick_Y2K', 'nope');
    expect(bubble_body(row(), text, false)).toEqual({ kind: 'text', text: 'Стикер' });
  });

  it('sets the requester line of a receipt apart', () => {
    const body = bubble_body(row({ from_id: NEWS_CHANNEL_USER_ID }), systemAuto, false);
    expect(body).toEqual({ kind: 'system', text: 'Чек сформирован\nСумма 10', aside: 'Запросил: @anna' });
  });

  it('strips memo markers and extra blank lines', () => {
    const text = make_text_envelope('[MEMO_ADD: x]first\n\n\n\nsecond');
    expect(bubble_body(row(), text, false)).toEqual({ kind: 'text', text: 'first\n\nsecond' });
  });
});

function context(overrides: Partial<BubbleContext> = {}): BubbleContext {
  return {
    ownUserId: 'me',
    ownName: 'me_name',
    peerName: 'peer_name',
    kind: 'dm',
    vaultId: null,
    showsReadReceipts: true,
    isNarrow: false,
    areActionsAllowed: true,
    mentions: null,
    areLinkPreviewsOff: true,
    isLowBandwidth: false,
    handlers: { onReply: vi.fn(), onToggleReaction: vi.fn(), onJumpTo: vi.fn(), onRetry: vi.fn(), onDelete: vi.fn() },
    ...overrides,
  };
}

describe('message_bubble', () => {
  it('shows an unavailable reply quote that cannot be clicked', () => {
    const ctx = context();
    render(<MessageBubble message={{ row: row(), text: row().plaintext, replyParent: null }} context={ctx} isMenuOpen={false} onMenuToggle={vi.fn()} />);
    const quote = screen.getByText('Сообщение недоступно').closest('button')!;
    expect(quote.disabled).toBe(true);
    expect(quote.className).toContain('bubble__reply--missing');
  });

  it('jumps to a loaded parent', () => {
    const ctx = context();
    const parent = row({ id: 'p1', from_id: 'me', plaintext: make_text_envelope('parent text') });
    render(<MessageBubble message={{ row: row(), text: row().plaintext, replyParent: parent }} context={ctx} isMenuOpen={false} onMenuToggle={vi.fn()} />);
    fireEvent.click(screen.getByText('@me_name'));
    expect(ctx.handlers.onJumpTo).toHaveBeenCalledWith('p1');
  });

  it.each([
    [{ pending: true, queued: true }, 'bubble--queued', '/emoji/clock.svg'],
    [{ failed: true }, 'bubble--failed', '/emoji/circle-x.svg'],
  ])('marks an own message %j', (flags, className, icon) => {
    const own = row({ from_id: 'me', ...flags });
    const { container } = render(<MessageBubble message={{ row: own, text: own.plaintext }} context={context()} isMenuOpen={false} onMenuToggle={vi.fn()} />);
    expect(container.querySelector('.bubble')!.className).toContain(className);
    expect(container.querySelector('.bubble__status .mask-icon')!.getAttribute('style')).toContain(icon);
  });

  it('enters quietly when asked, keeping a jump highlight', () => {
    const classes = (entersQuietly: boolean, isHighlighted: boolean) => {
      const { container, unmount } = render(
        <MessageBubble message={{ row: row(), text: row().plaintext, isHighlighted }} context={context()} isMenuOpen={false} entersQuietly={entersQuietly} onMenuToggle={vi.fn()} />,
      );
      const list = [...container.querySelector('.bubble')!.classList].filter((name) => name === 'bubble--no-enter-animation' || name === 'bubble--flash');
      unmount();
      return list;
    };
    expect(classes(false, false)).toEqual([]);
    expect(classes(true, false)).toEqual(['bubble--no-enter-animation']);
    expect(classes(true, true)).toEqual(['bubble--flash', 'bubble--no-enter-animation']);
  });

  it('retries a failed own message from its status icon', () => {
    const ctx = context();
    const own = row({ from_id: 'me', failed: true });
    render(<MessageBubble message={{ row: own, text: own.plaintext }} context={ctx} isMenuOpen={false} onMenuToggle={vi.fn()} />);
    fireEvent.click(screen.getByLabelText('Повторить отправку'));
    expect(ctx.handlers.onRetry).toHaveBeenCalledWith(own);
  });

  it('opens the menu on a click and runs an action that closes it', () => {
    const toggle = vi.fn();
    const ctx = context();
    const { rerender, container } = render(<MessageBubble message={{ row: row(), text: row().plaintext, canDelete: true }} context={ctx} isMenuOpen={false} onMenuToggle={toggle} />);
    fireEvent.click(container.querySelector('.bubble__text')!);
    expect(toggle).toHaveBeenLastCalledWith('m1');
    rerender(<MessageBubble message={{ row: row(), text: row().plaintext, canDelete: true }} context={ctx} isMenuOpen onMenuToggle={toggle} />);
    expect(screen.getByRole('menu').className).toMatch(/bubble__actions--them/);
    fireEvent.click(screen.getByText('Удалить'));
    expect(ctx.handlers.onDelete).toHaveBeenCalled();
    expect(toggle).toHaveBeenLastCalledWith(null);
    expect(screen.queryByText('Редактировать')).toBeNull();
  });

  it('toggles a reaction from the menu as active when the user had chosen it', () => {
    const ctx = context();
    const message = { row: row(), text: row().plaintext, reactions: [{ emoji: 'heart', count: 1, ownSelected: true }] };
    render(<MessageBubble message={message} context={ctx} isMenuOpen onMenuToggle={vi.fn()} />);
    fireEvent.click(screen.getByLabelText('Сердце'));
    expect(ctx.handlers.onToggleReaction).toHaveBeenCalledWith(message.row, 'heart', true);
  });

  it('offers no menu on a deleted message', () => {
    const toggle = vi.fn();
    const gone = row({ deleted: true, plaintext: tombstone_envelope() });
    const { container } = render(<MessageBubble message={{ row: gone, text: gone.plaintext }} context={context()} isMenuOpen={false} onMenuToggle={toggle} />);
    fireEvent.click(container.querySelector('.bubble')!);
    expect(toggle).not.toHaveBeenCalled();
    expect(screen.getByText('Сообщение удалено')).toBeTruthy();
  });

  it('shows a message that is only an address as a link while previews are off', () => {
    const only = row({ plaintext: make_text_envelope('https://example.org/page') });
    render(<MessageBubble message={{ row: only, text: only.plaintext }} context={context({ areLinkPreviewsOff: true })} isMenuOpen={false} onMenuToggle={vi.fn()} />);
    expect(screen.getByRole('link').getAttribute('href')).toBe('https://example.org/page');
  });

  it('draws a hostile reaction name as short text, not as a picture path', () => {
    const message = { row: row(), text: row().plaintext, reactions: [{ emoji: '../../api/x")', count: 1, ownSelected: false }] };
    const { container } = render(<MessageBubble message={message} context={context()} isMenuOpen={false} onMenuToggle={vi.fn()} />);
    const badge = container.querySelector('.bubble__reaction')!;
    expect(badge.querySelector('.mask-icon')).toBeNull();
    expect(badge.textContent).toBe('../../ap1');
  });
});
