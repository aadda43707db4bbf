// The real-time channel: socket state and login.
// Its contract is fixed here so the provider tree is whole; the owning module supplies the body.
import { useMemo, type ReactNode } from 'react';
import { strict_context } from './strictContext';
import { useResetOnLogout } from './useResetOnLogout';

export type RealtimeContextValue = {
  /** "connecting", "open", "closed" or "disconnected". */
  connState: 'connecting' | 'open' | 'closed' | 'disconnected';
  authenticated: boolean;
  /** Whether this tab owns the socket. */
  isOwner: boolean;
};

const [RealtimeContext, useRealtimeValue] = strict_context<RealtimeContextValue>('useRealtime outside RealtimeProvider');

export function RealtimeProvider({ children }: { children: ReactNode }) {
  useResetOnLogout(() => undefined);
  const value = useMemo<RealtimeContextValue>(() => ({ connState: 'disconnected', authenticated: false, isOwner: false }), []);
  return <RealtimeContext.Provider value={value}>{children}</RealtimeContext.Provider>;
}

export const useRealtime = useRealtimeValue;
