// The receipt of a paid payment: its state, the link to it once the register processed it, or the
// form that asks for it. Drawn only when the workspace's cash register is ready.
import { http_url_or_null, open_external_url } from '../../../shell';
import type { PaymentMeta } from '../../../messaging';
import type { CardTopic } from './cardRules';
import { useKassaReady, useReceiptPart, type ReceiptPart as ReceiptState } from './useReceiptPart';

type Props = { payment: PaymentMeta; topic: CardTopic };

export function ReceiptPart({ payment, topic }: Props) {
  const isReady = useKassaReady(topic.workspaceId) === true;
  if (!isReady) return null;
  return <ReadyReceiptPart payment={payment} topic={topic} />;
}

function toggle_label(part: ReceiptState): string {
  if (part.isDone) return 'Чек сформирован';
  if (part.isLocked) return 'Попробуйте позже';
  return part.draft.expanded ? 'Скрыть форму чека' : 'Сформировать чек';
}

function ReadyReceiptPart({ payment, topic }: Props) {
  const part = useReceiptPart(payment, topic, true);
  // Only an http(s) address from the service is a link; anything else opens nothing.
  const link = part.isDone ? http_url_or_null(part.receiptUrl) : null;
  const isFormOpen = part.draft.expanded && !part.isDone && !part.isLocked;
  const id = `receipt-${payment.payment_id}`;
  return (
    <div className="payment-card__receipt">
      <span className="commerce-badge payment-card__receipt-state">{part.badge}</span>
      {link ? (
        <a
          className="payment-card__receipt-link"
          href={link}
          target="_blank"
          rel="noopener noreferrer"
          onClick={(event) => {
            event.preventDefault();
            void open_external_url(link);
          }}
        >
          Ссылка на чек
        </a>
      ) : (
        <button
          type="button"
          className="commerce-button"
          disabled={part.isRequesting || part.isDone || part.isLocked}
          aria-expanded={isFormOpen}
          onClick={() => part.setDraft({ expanded: !part.draft.expanded })}
        >
          {toggle_label(part)}
        </button>
      )}
      {isFormOpen ? (
        <form
          className="commerce-form"
          onSubmit={(event) => {
            event.preventDefault();
            void part.submit();
          }}
        >
          <label className="commerce-form__field" htmlFor={`${id}-contact`}>
            Контакт для чека (email или телефон)
          </label>
          <input id={`${id}-contact`} className="commerce-form__input" placeholder="Email или телефон" value={part.draft.contact} onChange={(e) => part.setDraft({ contact: e.target.value })} />
          <label className="commerce-form__field" htmlFor={`${id}-label`}>
            Назначение
          </label>
          <input id={`${id}-label`} className="commerce-form__input" placeholder="Например: консультация" value={part.draft.itemLabel} onChange={(e) => part.setDraft({ itemLabel: e.target.value })} />
          <label className="commerce-form__field" htmlFor={`${id}-amount`}>
            Сумма, RUB
          </label>
          <input id={`${id}-amount`} className="commerce-form__input" inputMode="decimal" placeholder="0" value={part.draft.amountRub} onChange={(e) => part.setDraft({ amountRub: e.target.value })} />
          <button type="submit" className="commerce-button commerce-button--primary" disabled={part.isRequesting}>
            {part.isRequesting ? 'Формируем...' : 'Сформировать'}
          </button>
        </form>
      ) : null}
      {part.error ? (
        <div className="commerce-error" role="alert">
          {part.error}
        </div>
      ) : null}
    </div>
  );
}
