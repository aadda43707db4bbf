// The workspace plan as the member dialog shows it: loaded when the dialog opens, the AI switch
// and the plan payment. A failed load leaves the plan null, which hides the block; a failed
// switch or payment keeps the plan as it was and reports its text.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { WorkspaceSubscription } from '../records';
import { fetch_subscription, pay_for_plan, update_workspace } from '../workspaceApi';
import { payment_question, type PlanTier } from './workspacePlan';

export type PlanActions = {
  confirm: (text: string) => boolean;
  /** Opens the bank's link; the payment call has already refused anything but http(s). */
  openLink: (url: string) => void | Promise<void>;
  onAiSwitched?: () => void;
};

const message_of = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function useWorkspacePlan(workspaceId: string, { confirm, openLink, onAiSwitched }: PlanActions) {
  const [plan, setPlan] = useState<WorkspaceSubscription | null>(null);
  const [generation, setGeneration] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [switching, setSwitching] = useState(false);
  const [paying, setPaying] = useState<PlanTier | null>(null);
  // State lags a render behind a double click; these refs hold the one change in flight.
  const switchingNow = useRef(false);
  const payingNow = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    const controller = new AbortController();
    fetch_subscription(workspaceId, controller.signal).then(
      (loaded) => !controller.signal.aborted && setPlan(loaded),
      () => !controller.signal.aborted && setPlan(null),
    );
    return () => controller.abort();
  }, [workspaceId, generation]);
  const reload = useCallback(() => setGeneration((value) => value + 1), []);

  const switchAi = (enabled: boolean) => {
    if (switchingNow.current) return;
    switchingNow.current = true;
    setSwitching(true);
    setError(null);
    update_workspace(workspaceId, { ai_enabled: enabled })
      .then(
        (answer) => {
          const now = answer.ai_enabled ?? enabled;
          setPlan((shown) => shown && { ...shown, ai_enabled: now });
          onAiSwitched?.();
        },
        (failure: unknown) => setError(message_of(failure)),
      )
      .finally(() => {
        switchingNow.current = false;
        setSwitching(false);
      });
  };

  const pay = (tier: PlanTier) => {
    if (payingNow.current) return;
    payingNow.current = true;
    setPaying(tier);
    setError(null);
    pay_for_plan(workspaceId, tier)
      .then(
        (payment) => {
          // A dialog closed while the payment was created asks nothing afterwards.
          if (!mounted.current) return;
          if (confirm(payment_question(payment.amount_minor))) {
            Promise.resolve(openLink(payment.nspk_link)).catch((failure: unknown) => setError(message_of(failure)));
          }
          reload();
        },
        (failure: unknown) => setError(message_of(failure)),
      )
      .finally(() => {
        payingNow.current = false;
        setPaying(null);
      });
  };

  return { plan, error, switching, paying, switchAi, pay };
}
