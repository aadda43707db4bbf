import { useEffect, useRef } from 'react';
import { useSessionResetRegistry, type SessionResetCallback } from './SessionResetProvider';

/** Registers the provider's reset for its lifetime; the latest callback always runs. */
export function useResetOnLogout(reset: SessionResetCallback): void {
  const registry = useSessionResetRegistry();
  const resetRef = useRef(reset);
  resetRef.current = reset;
  useEffect(() => registry.register(() => resetRef.current()), [registry]);
}
