// Update checks stand outside the provider tree, so they run whether or not anyone is signed in.
// The contracts are fixed here; the update banners supply the bodies.
import { useMemo, type ReactNode } from 'react';
import { strict_context } from './strictContext';

export type DesktopUpdateContextValue = {
  /** The version on offer, or null when there is none (always null outside the desktop host). */
  availableVersion: string | null;
};

export type AndroidUpdateContextValue = {
  availableVersion: string | null;
};

const [DesktopUpdateContext, useDesktopUpdateValue] = strict_context<DesktopUpdateContextValue>(
  'useDesktopUpdate outside DesktopUpdateProvider',
);
const [AndroidUpdateContext, useAndroidUpdateValue] = strict_context<AndroidUpdateContextValue>(
  'useAndroidUpdate outside AndroidUpdateProvider',
);

export function DesktopUpdateProvider({ children }: { children: ReactNode }) {
  const value = useMemo<DesktopUpdateContextValue>(() => ({ availableVersion: null }), []);
  return <DesktopUpdateContext.Provider value={value}>{children}</DesktopUpdateContext.Provider>;
}

export function AndroidUpdateProvider({ children }: { children: ReactNode }) {
  const value = useMemo<AndroidUpdateContextValue>(() => ({ availableVersion: null }), []);
  return <AndroidUpdateContext.Provider value={value}>{children}</AndroidUpdateContext.Provider>;
}

export const useDesktopUpdate = useDesktopUpdateValue;
export const useAndroidUpdate = useAndroidUpdateValue;
