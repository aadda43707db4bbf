import { envelope_list_preview, type LocalMessageRow } from '../core';
import type { BubbleContext } from './bubbleTypes';

type Props = { parent: LocalMessageRow | null; context: BubbleContext };

function author_of(parent: LocalMessageRow, context: BubbleContext): string {
  if (parent.from_id === context.ownUserId) return context.ownName;
  return context.resolveAuthor?.(parent.from_id)?.name ?? context.peerName;
}

/** The quote of the message replied to; a parent outside the loaded history cannot be opened. */
export function ReplyQuote({ parent, context }: Props) {
  if (!parent) {
    return (
      <button type="button" className="bubble__reply bubble__reply--missing" disabled>
        <span className="bubble__reply-author">…</span>
        <span className="bubble__reply-text">Сообщение недоступно</span>
      </button>
    );
  }
  return (
    <button
      type="button"
      className="bubble__reply"
      onClick={(event) => {
        event.stopPropagation();
        context.handlers.onJumpTo(parent.id);
      }}
    >
      <span className="bubble__reply-author" dir="auto">
        @{author_of(parent, context)}
      </span>
      <span className="bubble__reply-text" dir="auto">
        {envelope_list_preview(parent.plaintext)}
      </span>
    </button>
  );
}
