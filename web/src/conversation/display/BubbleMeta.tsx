import { icon_emoji_picture_path, is_icon_emoji_key, type LocalMessageRow, type ReactionSummary } from '../core';
import { MaskIcon } from '../../ui';
import type { BubbleContext } from './bubbleTypes';
import { delivery_status_icon } from './deliveryStatus';
import { message_time_label } from './timeLabels';

type Props = {
  row: LocalMessageRow;
  context: BubbleContext;
  reactions: readonly ReactionSummary[];
  isPinned: boolean;
  elapsedSeconds?: number | null;
};

function DeliveryStatus({ row, context }: { row: LocalMessageRow; context: BubbleContext }) {
  if (row.from_id !== context.ownUserId) return null;
  const showsReceipts = context.showsReadReceipts || !!row.pending || !!row.queued || !!row.failed;
  const icon = showsReceipts ? delivery_status_icon(row, context.showsReadReceipts) : null;
  if (!icon) return null;
  const picture = <MaskIcon maskUrl={icon_emoji_picture_path(icon)} size={14} />;
  const onRetry = context.handlers.onRetry;
  if (icon === 'circle-x' && onRetry) {
    return (
      <button
        type="button"
        className="bubble__status bubble__status--failed"
        title="Не удалось отправить — нажмите, чтобы повторить"
        aria-label="Повторить отправку"
        onClick={(event) => {
          event.stopPropagation();
          onRetry(row);
        }}
      >
        {picture}
      </button>
    );
  }
  return <span className={icon === 'circle-x' ? 'bubble__status bubble__status--failed' : 'bubble__status'}>{picture}</span>;
}

/** Reactions, "изменено", the pin mark, the time and the delivery icon under a message. */
export function BubbleMeta({ row, context, reactions, isPinned, elapsedSeconds }: Props) {
  return (
    <div className="bubble__meta">
      {!row.deleted &&
        reactions.map((reaction) => (
          <span key={reaction.emoji} className={reaction.ownSelected ? 'bubble__reaction is-own' : 'bubble__reaction'}>
            {is_icon_emoji_key(reaction.emoji) ? (
              <MaskIcon maskUrl={icon_emoji_picture_path(reaction.emoji)} size={12} />
            ) : (
              // A peer may name any text as its reaction; only catalogue keys become pictures.
              <span>{Array.from(reaction.emoji).slice(0, 8).join('')}</span>
            )}
            {reaction.count}
          </span>
        ))}
      {row.edited && !row.deleted && <span className="bubble__edited">изменено</span>}
      {isPinned && (
        <span className="bubble__pin-mark" title="Сообщение закреплено" aria-label="Сообщение закреплено">
          <MaskIcon name="pin" size={12} />
        </span>
      )}
      <span className="bubble__time">{message_time_label(row.created_at)}</span>
      {typeof elapsedSeconds === 'number' && (
        <span className="bubble__elapsed" title="Время с появления ответа в чате">
          {' · '}
          {elapsedSeconds}с
        </span>
      )}
      <DeliveryStatus row={row} context={context} />
    </div>
  );
}
