// The voice-call session.
// Its contract is fixed here so the provider tree is whole; the owning module supplies the body.
import { useMemo, type ReactNode } from 'react';
import { strict_context } from './strictContext';
import { WireFrameRouter } from './WireFrameRouter';

export type CallContextValue = {
  /** "idle" until a call is offered or placed. */
  phase: 'idle' | 'outgoing' | 'incoming' | 'connecting' | 'active' | 'ended';
};

const [CallContext, useCallValue] = strict_context<CallContextValue>('useCall outside CallProvider');

export function CallProvider({ children }: { children: ReactNode }) {
  const value = useMemo<CallContextValue>(() => ({ phase: 'idle' }), []);
  return (
    <CallContext.Provider value={value}>
      <WireFrameRouter />
      {children}
    </CallContext.Provider>
  );
}

export const useCall = useCallValue;
