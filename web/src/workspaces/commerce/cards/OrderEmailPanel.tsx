// "Не дозвонились": the mail to an order's customer, drafted by the service to the address the
// shop sent, edited here, and sent through the service's mail relay.
import { useState } from 'react';
import { fetch_outreach_draft, send_outreach } from '../api/integrationsApi';

type Props = { message: { workspaceId: string; topicId: string; messageId: string } };

type Draft = { to: string; subject: string; text: string };

export function OrderEmailPanel({ message }: Props) {
  const [isOpen, setOpen] = useState(false);
  const [isLoading, setLoading] = useState(false);
  const [isSending, setSending] = useState(false);
  const [draft, setDraft] = useState<Draft | null>(null);
  const [error, setError] = useState<string | null>(null);
  const id = `outreach-${message.messageId}`;

  const open = async () => {
    setOpen(true);
    setError(null);
    setLoading(true);
    try {
      const loaded = await fetch_outreach_draft(message);
      setDraft({ to: loaded.to, subject: loaded.subject, text: loaded.text });
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setLoading(false);
    }
  };

  const send = async () => {
    if (!draft) return;
    if (!draft.subject.trim() || !draft.text.trim()) {
      setError('Укажите тему и текст письма');
      return;
    }
    setError(null);
    setSending(true);
    try {
      // The card shows the sent mail once the order message is rewritten.
      await send_outreach({ ...message, subject: draft.subject, text: draft.text });
      setOpen(false);
      setDraft(null);
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setSending(false);
    }
  };

  if (!isOpen) {
    return (
      <button type="button" className="commerce-button" onClick={() => void open()}>
        Не дозвонились
      </button>
    );
  }
  return (
    <div className="order-card__panel">
      <button type="button" className="commerce-button" onClick={() => setOpen(false)}>
        {isLoading ? 'Загрузка…' : 'Скрыть письмо'}
      </button>
      {draft ? (
        <div className="commerce-form">
          <label className="commerce-form__field" htmlFor={`${id}-to`}>
            Кому
          </label>
          <input id={`${id}-to`} className="commerce-form__input" value={draft.to} readOnly />
          <label className="commerce-form__field" htmlFor={`${id}-subject`}>
            Тема
          </label>
          <input id={`${id}-subject`} className="commerce-form__input" value={draft.subject} onChange={(e) => setDraft({ ...draft, subject: e.target.value })} />
          <label className="commerce-form__field" htmlFor={`${id}-text`}>
            Текст
          </label>
          <textarea id={`${id}-text`} className="commerce-form__input" rows={8} value={draft.text} onChange={(e) => setDraft({ ...draft, text: e.target.value })} />
          <button type="button" className="commerce-button commerce-button--primary" disabled={isSending || isLoading || !draft.to} onClick={() => void send()}>
            {isSending ? 'Отправка…' : 'Отправить письмо'}
          </button>
        </div>
      ) : null}
      {error ? (
        <div className="commerce-error" role="alert">
          {error}
        </div>
      ) : null}
    </div>
  );
}
