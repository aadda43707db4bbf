// The bar under a topic's header with the pinned message a tap jumps to next.
import { MaskIcon } from '../../ui';

type Props = { preview: string; onTap: () => void };

export function PinnedBar({ preview, onTap }: Props) {
  return (
    <button type="button" className="chat-shell__pinned-bar" aria-label={`Закреплённое сообщение: ${preview}`} onClick={onTap}>
      <MaskIcon name="pin" size={14} className="chat-shell__pinned-bar-icon" />
      <span className="chat-shell__pinned-bar-text" dir="auto">
        {preview}
      </span>
    </button>
  );
}
