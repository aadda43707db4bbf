// The chat state's two notice lines under the top bar: the error line (which also carries the
// results of slash commands, drawn as a plain notice) and the decryption notice, each closed with "×".
import { select_decrypt_error, select_last_error, useChatDispatch, useChatSelector } from '../../messaging';

function Banner({ kind, text, onClose }: { kind: 'error' | 'info' | 'decrypt'; text: string; onClose: () => void }) {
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
  const isInfo = useChatSelector((state) => state.lastErrorIsInfo);
  const decryptError = useChatSelector(select_decrypt_error);
  const dispatchChat = useChatDispatch();
  return (
    <>
      {lastError ? <Banner kind={isInfo ? 'info' : 'error'} text={lastError} onClose={() => dispatchChat({ type: 'set-error', error: null })} /> : null}
      {decryptError ? (
        <Banner kind="decrypt" text={decryptError} onClose={() => dispatchChat({ type: 'set-decrypt-error', error: null })} />
      ) : null}
    </>
  );
}
