// The payment link of an order: made in the workspace's default payment topic through the bank,
// then offered on the order to copy. Only for orders in roubles, and only once the bank is ready
// and the owner chose that topic.
import { useEffect, useState } from 'react';
import type { SbpOffer, WooOrderInfo } from '../../../messaging';
import { create_order_payment_link } from '../api/paymentsApi';
import { copy_text } from './copyText';
import { lookup_bank_for_orders, type OrderBankState } from './moduleReadiness';
import { normalize_order_purpose, order_amount_rub } from './orderRules';
import { useTransientText } from './useTransientText';

type Props = { message: { workspaceId: string; topicId: string; messageId: string }; order: WooOrderInfo; offer: SbpOffer | null };

const COPIED_MS = 1600;

export function OrderPaymentLink({ message, order, offer }: Props) {
  if (order.unsupported_currency || order.currency !== 'RUB') {
    return <div className="order-card__hint">QR по заказу доступен только для заказов в RUB.</div>;
  }
  return <RoublePaymentLink message={message} order={order} offer={offer} />;
}

function useBankState(workspaceId: string): OrderBankState | null {
  const [state, setState] = useState<OrderBankState | null>(null);
  useEffect(() => {
    let isCurrent = true;
    void lookup_bank_for_orders(workspaceId).then((answer) => isCurrent && setState(answer));
    return () => {
      isCurrent = false;
    };
  }, [workspaceId]);
  return state;
}

function RoublePaymentLink({ message, order, offer }: Props) {
  const bank = useBankState(message.workspaceId);
  const [created, setCreated] = useState<SbpOffer | null>(null);
  const [notice, showNotice] = useTransientText(COPIED_MS);
  const [isFormOpen, setFormOpen] = useState(false);
  const [amount, setAmount] = useState(() => (order.amount_minor !== null ? String(order.amount_minor / 100) : ''));
  const [purpose, setPurpose] = useState(() => normalize_order_purpose(order.purpose_default));
  const [isCreating, setCreating] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const shown = offer ?? created;
  const id = `order-link-${message.messageId}`;

  if (bank === null) return null;
  if (bank !== 'ready') {
    const text =
      bank === 'not-ready'
        ? 'Точка не готова к приёму платежей в этом пространстве.'
        : 'Выберите чат по умолчанию для платежей в настройках интеграций (блок Tochka).';
    return <div className="order-card__hint">{text}</div>;
  }
  if (shown) {
    const copy = async () => showNotice((await copy_text(shown.nspk_link)) ? 'Ссылка скопирована' : 'Не удалось скопировать');
    return (
      <div className="payment-card__actions">
        <button type="button" className="commerce-button" onClick={() => void copy()}>
          Скопировать ссылку
        </button>
        {notice ? (
          <span className="payment-card__notice" role="status">
            {notice}
          </span>
        ) : null}
      </div>
    );
  }
  const create = async () => {
    const amountRub = order_amount_rub(amount);
    if (amountRub === null) {
      setError('Укажите сумму в рублях (целое число)');
      return;
    }
    if (!purpose.trim()) {
      setError('Укажите назначение платежа');
      return;
    }
    setError(null);
    setCreating(true);
    try {
      setCreated(await create_order_payment_link({ workspaceId: message.workspaceId, orderTopicId: message.topicId, messageId: message.messageId, amountRub, purpose: purpose.trim() }));
      setFormOpen(false);
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setCreating(false);
    }
  };
  return (
    <div className="order-card__panel">
      <button type="button" className="commerce-button" aria-expanded={isFormOpen} onClick={() => setFormOpen(!isFormOpen)}>
        {isFormOpen ? 'Скрыть' : 'Создать QR'}
      </button>
      {isFormOpen ? (
        <div className="commerce-form">
          <label className="commerce-form__field" htmlFor={`${id}-amount`}>
            Сумма, ₽
          </label>
          <input id={`${id}-amount`} className="commerce-form__input" inputMode="decimal" value={amount} onChange={(e) => setAmount(e.target.value)} />
          <label className="commerce-form__field" htmlFor={`${id}-purpose`}>
            Назначение
          </label>
          <input id={`${id}-purpose`} className="commerce-form__input" value={purpose} onChange={(e) => setPurpose(e.target.value)} />
          <button type="button" className="commerce-button commerce-button--primary" disabled={isCreating} onClick={() => void create()}>
            {isCreating ? 'Создание…' : 'Создать платёжную ссылку'}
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
