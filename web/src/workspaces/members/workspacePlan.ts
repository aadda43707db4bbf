// What the plan block of the member dialog shows and asks. Who sees the switch, the plan line and
// the payment buttons comes from `can`.
import type { WorkspaceSubscription } from '../records';
import { can } from '../roles';

export type PlanTier = 'team' | 'pro';

export const PLAN_PAYMENTS: ReadonlyArray<{ tier: PlanTier; label: string }> = [
  { tier: 'team', label: 'Оплатить тариф Team' },
  { tier: 'pro', label: 'Оплатить тариф Pro' },
];

export const AI_SWITCH_LABEL = 'Вирт ¤ в пространстве';

export type PlanBlockOffer = { shown: boolean; switchAi: boolean; pay: boolean };

export function plan_block_offer(role: string | null | undefined): PlanBlockOffer {
  const switchAi = can(role, 'switch-ai');
  const seePlan = can(role, 'see-plan');
  return { shown: switchAi || seePlan, switchAi, pay: can(role, 'pay-plan') };
}

export function plan_line(plan: Pick<WorkspaceSubscription, 'tier' | 'monthly_used' | 'monthly_limit'>): string {
  return `Тариф: ${plan.tier} — запросы ${plan.monthly_used}/${plan.monthly_limit} за месяц`;
}

/** Kopecks to whole roubles, as the bank's question shows them. */
export function payment_rubles(amountMinor: number): string {
  return String(Math.round(amountMinor / 100) || 0);
}

export function payment_question(amountMinor: number): string {
  return `Открыть оплату СБП (${payment_rubles(amountMinor)} ₽)?\nПосле оплаты тариф обновится автоматически.`;
}
