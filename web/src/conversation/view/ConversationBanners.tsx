// The lines between the header and the list: the secure-channel label and the send queue; and
// the pin toast over the list.
import { MaskIcon } from '../../ui';
import { send_queue_text, type SendQueueCounts } from './sendQueue';

type Props = { showsE2E: boolean; queue: SendQueueCounts; onRetryAll: () => void };

export function ConversationBanners({ showsE2E, queue, onRetryAll }: Props) {
  return (
    <>
      {showsE2E ? (
        <div className="chat-shell__e2e-banner">
          <MaskIcon name="shield-check" size={14} className="quen-e2e-shield-icon" />
          <span>Канал защищенной связи по протоколу KVRT</span>
        </div>
      ) : null}
      {queue.queued > 0 ? (
        <div className="chat-shell__send-queue" role="status">
          <span>{send_queue_text(queue)}</span>
          {queue.toRetry > 0 ? (
            <button type="button" className="chat-shell__send-queue-retry" onClick={onRetryAll}>
              Повторить все
            </button>
          ) : null}
        </div>
      ) : null}
    </>
  );
}

/** Floats over the top of the list, under every banner, so nothing moves while it shows. */
export function PinToast({ text }: { text: string | null }) {
  if (!text) return null;
  return (
    <div className="chat-shell__pin-toast-slot">
      <div className="chat-shell__pin-toast" role="status">
        <MaskIcon name="pin" size={12} />
        <span>{text}</span>
      </div>
    </div>
  );
}
