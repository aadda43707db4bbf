import { createContext, useContext, useMemo, useRef, type ReactNode } from 'react';

export type SessionResetCallback = () => void | Promise<void>;

export type SessionResetRegistry = {
  /** Adds a reset; the returned function removes exactly this registration. */
  register(callback: SessionResetCallback): () => void;
  /**
   * Runs every reset, last registered first, each awaited before the next. A reset that fails
   * does not keep the ones after it from running (a half-reset client would carry the previous
   * user's state into the next session); the first failure is rethrown at the end.
   */
  trigger(): Promise<void>;
};

/** The list behind the provider; also usable on its own. */
export function create_session_reset_registry(): SessionResetRegistry {
  const entries: { callback: SessionResetCallback }[] = [];
  return {
    register(callback) {
      // One wrapper per registration, so the same function registered twice is removed once.
      const entry = { callback };
      entries.push(entry);
      return () => {
        const index = entries.indexOf(entry);
        if (index >= 0) entries.splice(index, 1);
      };
    },
    async trigger() {
      let failure: { error: unknown } | null = null;
      for (const entry of [...entries].reverse()) {
        try {
          await entry.callback();
        } catch (error) {
          failure ??= { error };
        }
      }
      if (failure) throw failure.error;
    },
  };
}

const SessionResetContext = createContext<SessionResetRegistry | null>(null);

export function SessionResetProvider({ children }: { children: ReactNode }) {
  const registryRef = useRef<SessionResetRegistry | null>(null);
  if (registryRef.current === null) registryRef.current = create_session_reset_registry();
  const registry = registryRef.current;
  const value = useMemo(() => registry, [registry]);
  return <SessionResetContext.Provider value={value}>{children}</SessionResetContext.Provider>;
}

export function useSessionResetRegistry(): SessionResetRegistry {
  const registry = useContext(SessionResetContext);
  if (!registry) throw new Error('useSessionResetRegistry outside SessionResetProvider');
  return registry;
}
