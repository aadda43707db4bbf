import { useEffect, useMemo, useSyncExternalStore, type ReactNode } from 'react';
import { is_android_native, strict_context } from '../shell';
import { android_update_host } from './androidUpdateHost';
import { create_android_updates, type AndroidUpdatePort, type AndroidUpdateState } from './androidUpdates';
import { schedule_update_checks } from './checkSchedule';

export type AndroidUpdateValue = AndroidUpdateState & {
  dismissLater(): void;
  installNow(): Promise<void>;
  openUnknownSourcesSettings(): Promise<void>;
};

const [AndroidUpdateContext, useAndroidUpdate] = strict_context<AndroidUpdateValue>(
  'useAndroidUpdate must be used within AndroidUpdateProvider',
);
export { useAndroidUpdate };

const live_port: AndroidUpdatePort = { ...android_update_host, now: () => Date.now() };

type Props = { children: ReactNode; port?: AndroidUpdatePort; enabled?: boolean };

export function AndroidUpdateProvider({ children, port = live_port, enabled = is_android_native() }: Props) {
  const updates = useMemo(() => create_android_updates(port), [port]);
  const state = useSyncExternalStore(updates.store.subscribe, updates.store.get);

  useEffect(() => {
    const stop = enabled
      ? schedule_update_checks({ check: () => void updates.check(), document, resumeTarget: window })
      : () => undefined;
    return () => {
      stop();
      updates.dispose();
    };
  }, [updates, enabled]);

  const value = useMemo(
    () => ({
      ...state,
      dismissLater: updates.dismissLater,
      installNow: updates.installNow,
      openUnknownSourcesSettings: updates.openUnknownSourcesSettings,
    }),
    [state, updates],
  );
  return <AndroidUpdateContext.Provider value={value}>{children}</AndroidUpdateContext.Provider>;
}
