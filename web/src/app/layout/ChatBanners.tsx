// The chat state's two notice lines under the top bar: the error line and the decryption notice,
// each closed with "×".
import { useChat } from '../../messaging';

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
  const { chatState, dispatchChat } = useChat();
  const { lastError, decryptError } = chatState;
  return (
    <>
      {lastError ? <Banner kind="error" text={lastError} onClose={() => dispatchChat({ type: 'set-error', error: null })} /> : null}
      {decryptError ? (
        <Banner kind="decrypt" text={decryptError} onClose={() => dispatchChat({ type: 'set-decrypt-error', error: null })} />
      ) : null}
    </>
  );
}
