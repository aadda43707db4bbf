// The chat state's two notice lines under the top bar: the error line and the decryption notice,
// each closed with "×".
import { select_decrypt_error, select_last_error, useChatDispatch, useChatSelector } from '../../messaging';

function Banner({ kind, text, onClose }: { kind: 'error' | 'decrypt'; text: string; onClose: () => void }) {
  return (
    <div className={`banner banner--${kind}`} role={kind === 'error' ? 'alert' : 'status'}>
      <span className="banner__text">{text}</span>
      <button type="button" className="banner__close" aria-label="Закрыть" onClick={onClose}>
        ×
      </button>
    </div>
  );
}

export function ChatBanners() {
  const lastError = useChatSelector(select_last_error);
  const decryptError = useChatSelector(select_decrypt_error);
  const dispatchChat = useChatDispatch();
  return (
    <>
      {lastError ? <Banner kind="error" text={lastError} onClose={() => dispatchChat({ type: 'set-error', error: null })} /> : null}
      {decryptError ? (
        <Banner kind="decrypt" text={decryptError} onClose={() => dispatchChat({ type: 'set-decrypt-error', error: null })} />
      ) : null}
    </>
  );
}
