// Pinned topics and messages.
// Its contract is fixed here so the provider tree is whole; the owning module supplies the body.
import { useMemo, type ReactNode } from 'react';
import { strict_context } from './strictContext';

export type PinsContextValue = {
  pins: readonly { id: string; kind: string; targetId: string }[];
};

const [PinsContext, usePinsValue] = strict_context<PinsContextValue>('usePins must be used within PinsProvider');

export function PinsProvider({ children }: { children: ReactNode }) {
  const value = useMemo<PinsContextValue>(() => ({ pins: [] }), []);
  return <PinsContext.Provider value={value}>{children}</PinsContext.Provider>;
}

export const usePins = usePinsValue;
