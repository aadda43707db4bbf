// Vaults and the PIN lock.
// Its contract is fixed here so the provider tree is whole; the owning module supplies the body.
import { useMemo, type ReactNode } from 'react';
import { strict_context } from './strictContext';
import { useResetOnLogout } from './useResetOnLogout';

export type VaultContextValue = {
  vaults: readonly { id: string; title: string }[];
  isLocked: boolean;
};

const [VaultContext, useVaultValue] = strict_context<VaultContextValue>('useVault outside VaultProvider');

export function VaultProvider({ children }: { children: ReactNode }) {
  useResetOnLogout(() => undefined);
  const value = useMemo<VaultContextValue>(() => ({ vaults: [], isLocked: true }), []);
  return <VaultContext.Provider value={value}>{children}</VaultContext.Provider>;
}

export const useVault = useVaultValue;
