import { useEffect, useMemo, useSyncExternalStore, type ReactNode } from 'react';
import { check_update, restart } from '../host';
import { is_desktop_shell, strict_context } from '../shell';
import { schedule_update_checks } from './checkSchedule';
import { create_desktop_updates, type DesktopUpdatePort, type DesktopUpdateState } from './desktopUpdates';

export type DesktopUpdateValue = DesktopUpdateState & { dismissLater(): void; installNow(): Promise<void> };

const [DesktopUpdateContext, useDesktopUpdate] = strict_context<DesktopUpdateValue>(
  'useDesktopUpdate must be used within DesktopUpdateProvider',
);
export { useDesktopUpdate };

const live_port: DesktopUpdatePort = {
  check: () => check_update(),
  restart: () => restart(),
  now: () => Date.now(),
  warn: (...args) => console.warn(...args),
};

type Props = { children: ReactNode; port?: DesktopUpdatePort; enabled?: boolean };

export function DesktopUpdateProvider({ children, port = live_port, enabled = is_desktop_shell() }: Props) {
  const updates = useMemo(() => create_desktop_updates(port), [port]);
  const state = useSyncExternalStore(updates.store.subscribe, updates.store.get);

  useEffect(() => {
    const stop = enabled ? schedule_update_checks({ check: () => void updates.check(), document }) : () => undefined;
    return () => {
      stop();
      updates.dispose();
    };
  }, [updates, enabled]);

  const value = useMemo(
    () => ({ ...state, dismissLater: updates.dismissLater, installNow: updates.installNow }),
    [state, updates],
  );
  return <DesktopUpdateContext.Provider value={value}>{children}</DesktopUpdateContext.Provider>;
}
