// Server-kept preferences.
// Its contract is fixed here so the provider tree is whole; the owning module supplies the body.
import { useMemo, type ReactNode } from 'react';
import { strict_context } from './strictContext';

export type PreferencesContextValue = {
  /** Null until loaded from the server. */
  preferences: Readonly<Record<string, unknown>> | null;
};

const [PreferencesContext, usePreferencesValue] = strict_context<PreferencesContextValue>('usePreferences must be used within PreferencesProvider');

export function PreferencesProvider({ children }: { children: ReactNode }) {
  const value = useMemo<PreferencesContextValue>(() => ({ preferences: null }), []);
  return <PreferencesContext.Provider value={value}>{children}</PreferencesContext.Provider>;
}

export const usePreferences = usePreferencesValue;
