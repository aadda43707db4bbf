import { useLayoutEffect, useRef, useState } from 'react';
import { envelope_preview_text, icon_emoji_picture_path, parse_envelope } from '../core';
import { MaskIcon } from '../../ui';
import { place_action_menu, type MenuPlacement } from './actionMenuPlacement';
import type { BubbleContext, BubbleMessage } from './bubbleTypes';
import './BubbleActions.css';

const QUICK_REACTIONS: ReadonlyArray<readonly [string, string]> = [
  ['thumbs-up', 'Нравится'],
  ['heart', 'Сердце'],
  ['laugh', 'Смех'],
  ['annoyed', 'Раздражение'],
  ['frown', 'Грусть'],
];
const MORE_REACTIONS: ReadonlyArray<readonly [string, string]> = [
  ['angry', 'Злость'],
  ['thumbs-down', 'Не нравится'],
  ['skull', 'Череп'],
  ['handshake', 'Рукопожатие'],
  ['flame', 'Огонь'],
];

type Props = {
  message: BubbleMessage;
  context: BubbleContext;
  isOwn: boolean;
  bubbleRef: React.RefObject<HTMLElement | null>;
  onClose(): void;
};

function caption_of(text: string): string {
  const envelope = parse_envelope(text);
  if (envelope && (envelope.content_type === 'image' || envelope.content_type === 'file')) return envelope.body.trim();
  return envelope_preview_text(text).trim();
}

/** The bubble's menu: reactions, then reply, pin, copy, forward, to a task, edit and delete. */
export function BubbleActions({ message, context, isOwn, bubbleRef, onClose }: Props) {
  const menuRef = useRef<HTMLDivElement>(null);
  const [placement, setPlacement] = useState<MenuPlacement | null>(null);
  const [showsMore, setShowsMore] = useState(false);
  const { row } = message;
  const { handlers } = context;

  useLayoutEffect(() => {
    const bubble = bubbleRef.current;
    const menu = menuRef.current;
    const list = bubble?.closest('.chat-shell__body') ?? document.documentElement;
    if (!bubble || !menu) return;
    const b = bubble.getBoundingClientRect();
    const l = list.getBoundingClientRect();
    setPlacement(place_action_menu(b, l, { width: menu.offsetWidth, height: menu.offsetHeight }, isOwn));
  }, [bubbleRef, isOwn, showsMore]);

  const act = (action: () => void) => (event: React.MouseEvent) => {
    event.stopPropagation();
    action();
    onClose();
  };
  const ownEmoji = new Set((message.reactions ?? []).filter((r) => r.ownSelected).map((r) => r.emoji));
  const reactionButton = ([key, label]: readonly [string, string]) => (
    <button
      key={key}
      type="button"
      className={ownEmoji.has(key) ? 'bubble__actions-reaction is-active' : 'bubble__actions-reaction'}
      aria-label={label}
      aria-pressed={ownEmoji.has(key)}
      onClick={act(() => handlers.onToggleReaction(row, key, ownEmoji.has(key)))}
    >
      <MaskIcon maskUrl={icon_emoji_picture_path(key)} size={20} />
    </button>
  );
  const caption = caption_of(message.text);
  const side = placement?.side ?? 'above';
  const className = `bubble__actions bubble__actions--${side} bubble__actions--${isOwn ? 'me' : 'them'}`;
  return (
    <div
      ref={menuRef}
      className={className}
      role="menu"
      style={{ top: placement?.top ?? 0, left: placement?.left ?? 0, visibility: placement ? 'visible' : 'hidden' }}
      onClick={(event) => event.stopPropagation()}
    >
      <div className="bubble__actions-reactions">
        {QUICK_REACTIONS.map(reactionButton)}
        <button
          type="button"
          className="bubble__actions-reaction"
          aria-label={showsMore ? 'Свернуть дополнительные реакции' : 'Показать дополнительные реакции'}
          title={showsMore ? 'Свернуть' : 'Ещё реакции'}
          aria-expanded={showsMore}
          onClick={(event) => {
            event.stopPropagation();
            setShowsMore((v) => !v);
          }}
        >
          {showsMore ? '−' : '+'}
        </button>
      </div>
      {showsMore && <div className="bubble__actions-more">{MORE_REACTIONS.map(reactionButton)}</div>}
      <div className="bubble__actions-divider" />
      <button type="button" role="menuitem" className="bubble__actions-item" onClick={act(() => handlers.onReply(row))}>
        Ответить
      </button>
      {message.canPin && handlers.onTogglePin && !row.pending && (
        <button type="button" role="menuitem" className="bubble__actions-item" onClick={act(() => handlers.onTogglePin!(row, !!message.isPinned))}>
          {message.isPinned ? 'Открепить' : 'Закрепить'}
        </button>
      )}
      {caption && (
        <button type="button" role="menuitem" className="bubble__actions-item" onClick={act(() => void navigator.clipboard?.writeText(caption).catch(() => undefined))}>
          Копировать
        </button>
      )}
      {message.canForward && handlers.onForward && (
        <button type="button" role="menuitem" className="bubble__actions-item" onClick={act(() => handlers.onForward!(row))}>
          Переслать
        </button>
      )}
      {context.kind === 'topic' && handlers.onToTask && !row.pending && (
        <button type="button" role="menuitem" className="bubble__actions-item" onClick={act(() => handlers.onToTask!(row))}>
          В задачу
        </button>
      )}
      {message.canEdit && handlers.onEdit && (
        <button type="button" role="menuitem" className="bubble__actions-item" onClick={act(() => handlers.onEdit!(row))}>
          Редактировать
        </button>
      )}
      {message.canDelete && handlers.onDelete && (
        <button type="button" role="menuitem" className="bubble__actions-item bubble__actions-item--danger" onClick={act(() => handlers.onDelete!(row))}>
          Удалить
        </button>
      )}
    </div>
  );
}
