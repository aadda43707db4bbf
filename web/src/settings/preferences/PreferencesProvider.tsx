// The server-kept preferences for the interface: loaded once the user is signed in and the
// real-time channel has logged in, changed optimistically, rolled back when the server refuses.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useRealtime } from '../../realtime';
import { useAuth } from '../../session/auth';
import { strict_context } from '../../shell';
import { DEFAULT_PREFERENCES, fetch_preferences, patch_preferences, type Preferences } from './preferencesApi';

/** The code a failed favourite-workspace save fails with; the picker maps it to its text. */
export const HOT_WORKSPACE_SAVE_FAILED = 'HOT_WORKSPACE_SAVE_FAILED';

export type PreferencesContextValue = {
  /** null before the first load and while nobody is signed in. */
  preferences: Preferences | null;
  loading: boolean;
  hotWorkspaceId: string | null;
  setHotWorkspaceId(id: string | null): Promise<void>;
  refreshPreferences(): Promise<void>;
};

const [PreferencesContext, usePreferencesValue] = strict_context<PreferencesContextValue>(
  'usePreferences must be used within PreferencesProvider',
);

export function usePreferences(): PreferencesContextValue {
  return usePreferencesValue();
}

export type PreferencesApi = { fetch: typeof fetch_preferences; patch: typeof patch_preferences };
const SERVICE_PREFERENCES: PreferencesApi = { fetch: fetch_preferences, patch: patch_preferences };

type PreferencesStateProviderProps = {
  userId: string | null;
  authenticated: boolean;
  api?: PreferencesApi;
  children: ReactNode;
};

/** The provider over its inputs (the session's user and the channel's login); tests use it directly. */
export function PreferencesStateProvider({ userId, authenticated, api = SERVICE_PREFERENCES, children }: PreferencesStateProviderProps) {
  const [preferences, setPreferences] = useState<Preferences | null>(null);
  const [loading, setLoading] = useState(false);
  const preferencesRef = useRef(preferences);
  preferencesRef.current = preferences;
  const apiRef = useRef(api);
  apiRef.current = api;
  // Which user and login an answer belongs to; after the provider is gone nothing is stored.
  const inputsRef = useRef({ userId, authenticated });
  inputsRef.current = { userId, authenticated };
  const loadGeneration = useRef(0);
  const activeLoads = useRef(0);
  const mounted = useRef(true);

  const store = useCallback((next: Preferences | null) => {
    preferencesRef.current = next;
    setPreferences(next);
  }, []);

  /** Step 3 of loading; `dropLate` drops an answer that a newer user or login has overtaken. */
  const load = useCallback(
    async (dropLate: boolean) => {
      const { userId: user, authenticated: isAuthenticated } = inputsRef.current;
      if (!user) {
        store(null);
        return;
      }
      if (!isAuthenticated) return;
      const generation = loadGeneration.current;
      const stillWanted = () => inputsRef.current.userId === user && (!dropLate || generation === loadGeneration.current);
      activeLoads.current += 1;
      setLoading(true);
      let next: Preferences;
      try {
        next = await apiRef.current.fetch();
      } catch {
        next = { ...DEFAULT_PREFERENCES };
      }
      if (!mounted.current) return;
      if (stillWanted()) store(next);
      activeLoads.current -= 1;
      if (activeLoads.current === 0) setLoading(false);
    },
    [store],
  );

  useEffect(() => {
    // Whatever was on its way answers for other inputs now.
    loadGeneration.current += 1;
    if (!userId) {
      store(null);
      return;
    }
    if (!authenticated) return;
    void load(true);
  }, [userId, authenticated, load, store]);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const setHotWorkspaceId = useCallback(
    async (id: string | null) => {
      const user = inputsRef.current.userId;
      const before = preferencesRef.current ?? { ...DEFAULT_PREFERENCES };
      store({ ...before, hot_workspace_id: id });
      const alive = () => mounted.current && inputsRef.current.userId === user;
      let saved: Preferences;
      try {
        saved = await apiRef.current.patch({ hot_workspace_id: id });
      } catch {
        if (alive()) store(before);
        throw new Error(HOT_WORKSPACE_SAVE_FAILED);
      }
      if (alive()) store(saved);
    },
    [store],
  );

  const refreshPreferences = useCallback(() => load(false), [load]);

  const value = useMemo<PreferencesContextValue>(
    () => ({
      preferences,
      loading,
      hotWorkspaceId: preferences?.hot_workspace_id ?? null,
      setHotWorkspaceId,
      refreshPreferences,
    }),
    [preferences, loading, setHotWorkspaceId, refreshPreferences],
  );
  return <PreferencesContext.Provider value={value}>{children}</PreferencesContext.Provider>;
}

export function PreferencesProvider({ children }: { children: ReactNode }) {
  const userId = useAuth().identityRow?.userId ?? null;
  const { authenticated } = useRealtime();
  return (
    <PreferencesStateProvider userId={userId} authenticated={authenticated}>
      {children}
    </PreferencesStateProvider>
  );
}
