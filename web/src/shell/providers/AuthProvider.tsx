// The session's provider. Its contract is fixed here so the tree is whole; the session module
// supplies the body (sign-in, token restore, boot checklist).
import { useCallback, useMemo, type ReactNode } from 'react';
import { useSessionResetRegistry } from '../SessionResetProvider';
import { strict_context } from './strictContext';

export type AuthUser = { id: string; username: string };

export type AuthContextValue = {
  user: AuthUser | null;
  isAuthenticated: boolean;
  /** Ends the session on this device: every provider's reset runs, last registered first. */
  logout(): Promise<void>;
};

const [AuthContext, useAuthValue] = strict_context<AuthContextValue>('useAuth outside AuthProvider');

export function AuthProvider({ children }: { children: ReactNode }) {
  const registry = useSessionResetRegistry();
  const logout = useCallback(() => registry.trigger(), [registry]);
  const value = useMemo<AuthContextValue>(() => ({ user: null, isAuthenticated: false, logout }), [logout]);
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export const useAuth = useAuthValue;
