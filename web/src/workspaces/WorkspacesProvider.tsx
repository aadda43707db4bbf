// The feature's place in the provider tree: the personal pins, the lists kept current (reloads,
// read marks, live notices), and the module-wide workspace list cache, which follows the
// signed-in user and is emptied when nobody is.
import { useEffect, type ReactNode } from 'react';
import { useAuth } from '../session/auth';
import { PinsProvider } from './pins/PinsProvider';
import { useWorkspaceListSync } from './useWorkspaceListSync';
import { clear_workspace_list_cache } from './workspaceListCache';

export function WorkspacesProvider({ children }: { children: ReactNode }) {
  useWorkspaceListSync();
  const userId = useAuth().identityRow?.userId ?? null;
  useEffect(() => {
    if (!userId) clear_workspace_list_cache();
  }, [userId]);
  return <PinsProvider>{children}</PinsProvider>;
}
