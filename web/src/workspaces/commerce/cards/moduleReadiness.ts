// Whether a workspace's cash register can issue receipts and its bank can take payments for shop
// orders, as the cards ask once each. Cards of one topic ask at the same moment; they share one
// request per workspace while it runs. A failed look-up means "not ready".
import { fetch_bank_status, fetch_kassa_status } from '../api/integrationsApi';
import type { BankStatus, KassaStatus } from '../api/records';

type Module = { integration: { status: string } | null; config: { configured: boolean } };

function is_ready(status: Module): boolean {
  return status.integration !== null && status.integration.status !== 'disabled' && status.config.configured;
}

export function kassa_ready(status: KassaStatus): boolean {
  return is_ready(status);
}

export type OrderBankState = 'ready' | 'not-ready' | 'no-default-topic';

export function bank_state_for_orders(status: BankStatus | null): OrderBankState {
  if (!status || !status.config.defaultSbpTopicId) return 'no-default-topic';
  return is_ready(status) ? 'ready' : 'not-ready';
}

function shared<T>(load: (workspaceId: string) => Promise<T>): (workspaceId: string) => Promise<T> {
  const running = new Map<string, Promise<T>>();
  return (workspaceId) => {
    const current = running.get(workspaceId);
    if (current) return current;
    const request = load(workspaceId).finally(() => running.delete(workspaceId));
    running.set(workspaceId, request);
    return request;
  };
}

const kassa_status = shared(fetch_kassa_status);
const bank_status = shared(fetch_bank_status);

export async function lookup_kassa_ready(workspaceId: string): Promise<boolean> {
  try {
    return kassa_ready(await kassa_status(workspaceId));
  } catch {
    return false;
  }
}

export async function lookup_bank_for_orders(workspaceId: string): Promise<OrderBankState> {
  try {
    return bank_state_for_orders(await bank_status(workspaceId));
  } catch {
    return 'no-default-topic';
  }
}
