// The receipt part of one paid payment card: whether the workspace's cash register is ready, the
// form and its draft, the request, and the polling that learns when the register processed the
// receipt. The lock that a queued receipt puts on the form lives in the draft, so it survives a
// reload of the page.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { PaymentMeta } from '../../../messaging';
import { create_fiscal_receipt, fetch_receipt_of_payment } from '../api/paymentsApi';
import type { FiscalReceipt } from '../api/records';
import type { CardTopic } from './cardRules';
import { lookup_kassa_ready } from './moduleReadiness';
import { fiscal_draft_key, initial_fiscal_draft, lock_for, read_fiscal_draft, receipt_badge, receipt_request_of, write_fiscal_draft, type FiscalDraft, type ReceiptBadge } from './receiptRules';

export const RECEIPT_POLL_MS = 10_000;
/** The lock lifts by itself this long after its time. */
const LOCK_GRACE_MS = 100;

export type ReceiptPart = {
  draft: FiscalDraft;
  setDraft(change: Partial<FiscalDraft>): void;
  badge: ReceiptBadge;
  isDone: boolean;
  isLocked: boolean;
  isRequesting: boolean;
  /** The receipt's page once it is processed (any address: the card decides what it opens). */
  receiptUrl: string | null;
  error: string | null;
  submit(): Promise<void>;
};

function useNow(lockUntil: number | null): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (lockUntil === null) return;
    const wait = lockUntil - Date.now() + LOCK_GRACE_MS;
    if (wait <= 0) return;
    const timer = setTimeout(() => setNow(Date.now()), wait);
    return () => clearTimeout(timer);
  }, [lockUntil]);
  return Math.max(now, Date.now());
}

/** Null until the register was looked up; false when it is not ready (then the part is not drawn). */
export function useKassaReady(workspaceId: string | null): boolean | null {
  const [ready, setReady] = useState<boolean | null>(null);
  useEffect(() => {
    if (!workspaceId) return;
    let isCurrent = true;
    void lookup_kassa_ready(workspaceId).then((answer) => isCurrent && setReady(answer));
    return () => {
      isCurrent = false;
    };
  }, [workspaceId]);
  return ready;
}

export function useReceiptPart(payment: PaymentMeta, topic: CardTopic, isReady: boolean): ReceiptPart {
  const key = fiscal_draft_key(topic, payment.payment_id);
  const [draft, setDraftState] = useState<FiscalDraft>(() => initial_fiscal_draft(read_fiscal_draft(key), payment));
  const [isDone, setDone] = useState(false);
  const [isQueued, setQueued] = useState(false);
  const [receiptUrl, setReceiptUrl] = useState<string | null>(null);
  const [isRequesting, setRequesting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // A change of what the draft starts from (another amount, purpose or customer) starts it afresh.
  const { amount_minor, purpose, woo_billing_email, woo_billing_phone } = payment;
  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    setDraftState(initial_fiscal_draft(read_fiscal_draft(key), { ...payment, amount_minor, purpose, woo_billing_email, woo_billing_phone }));
    setDone(false);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only these fields restart the draft
  }, [key, amount_minor, purpose, woo_billing_email, woo_billing_phone]);

  useEffect(() => write_fiscal_draft(key, draft), [key, draft]);

  const setDraft = useCallback((change: Partial<FiscalDraft>) => setDraftState((current) => ({ ...current, ...change })), []);

  const learn = useCallback((receipt: FiscalReceipt | null, fromAnswer: boolean) => {
    if (!receipt) return;
    if (receipt.receiptUrl) setReceiptUrl(receipt.receiptUrl);
    if (receipt.status === 'processed') {
      setDone(true);
      setQueued(false);
      setDraftState((current) => ({ ...current, lockUntil: null }));
      return;
    }
    setQueued(receipt.status === 'pending' || receipt.status === 'queued');
    setDraftState((current) => ({ ...current, lockUntil: lock_for(receipt, current.lockUntil, Date.now(), fromAnswer) }));
  }, []);

  useEffect(() => {
    if (!isReady || isDone) return;
    const controller = new AbortController();
    const poll = () =>
      void fetch_receipt_of_payment(payment.payment_id, controller.signal).then(
        (receipt) => !controller.signal.aborted && learn(receipt, false),
        () => undefined,
      );
    poll();
    const timer = setInterval(poll, RECEIPT_POLL_MS);
    return () => {
      controller.abort();
      clearInterval(timer);
    };
  }, [isReady, isDone, payment.payment_id, learn]);

  const now = useNow(draft.lockUntil);
  const isLocked = draft.lockUntil !== null && now < draft.lockUntil + LOCK_GRACE_MS;

  const submit = useCallback(async () => {
    const request = receipt_request_of(draft, topic, payment.payment_id);
    if (typeof request === 'string') {
      setError(request);
      return;
    }
    setError(null);
    setRequesting(true);
    try {
      learn(await create_fiscal_receipt(request), true);
      setDraftState((current) => ({ ...current, expanded: false }));
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setRequesting(false);
    }
  }, [draft, topic, payment.payment_id, learn]);

  return {
    draft,
    setDraft,
    badge: receipt_badge({ isDone, isQueued, isRequesting, isLocked }),
    isDone,
    isLocked,
    isRequesting,
    receiptUrl,
    error,
    submit,
  };
}
