// The vault provider wired to the signed-in user and the socket's login.
import type { ReactNode } from 'react';
import { VaultProvider } from '../messaging';
import { useRealtime } from '../realtime';
import { useAuth } from '../session/auth';

export function AppVaultProvider({ children }: { children: ReactNode }) {
  const { identityRow } = useAuth();
  const { authenticated } = useRealtime();
  return (
    <VaultProvider userId={identityRow?.userId ?? null} isAuthenticated={authenticated}>
      {children}
    </VaultProvider>
  );
}
