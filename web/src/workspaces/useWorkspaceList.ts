// The signed-in user's workspaces: the cached list at once, a load whenever the list's refresh
// epoch changes, and nothing (cache cleared) without a user.
import { useEffect, useState } from 'react';
import { useWorkspaceListEpoch } from './listEpochs';
import type { Workspace } from './records';
import { list_workspaces } from './workspaceApi';
import { clear_workspace_list_cache, on_workspace_appended, read_workspace_list_cache, with_appends_since, workspace_list_generation } from './workspaceListCache';

export type WorkspaceList = { workspaces: Workspace[]; loading: boolean; error: string };

/** The list with the workspace at its end, once. */
export function with_appended(list: readonly Workspace[], workspace: Workspace): Workspace[] {
  return [...list.filter((item) => item.id !== workspace.id), workspace];
}

export function useWorkspaceList(userId: string | null, load: () => Promise<Workspace[]> = list_workspaces): WorkspaceList {
  const epoch = useWorkspaceListEpoch();
  const [list, setList] = useState<WorkspaceList>(() => {
    const cached = read_workspace_list_cache();
    return { workspaces: cached.workspaces, loading: !cached.has_loaded, error: '' };
  });

  useEffect(() => {
    if (!userId) {
      clear_workspace_list_cache();
      setList({ workspaces: [], loading: true, error: '' });
      return;
    }
    let live = true;
    setList((current) => ({ ...current, loading: !read_workspace_list_cache().has_loaded }));
    // An answer made before a workspace was created here must not hide it again.
    const since = workspace_list_generation();
    load().then(
      (workspaces) => {
        if (live) setList({ workspaces: with_appends_since(workspaces, since), loading: false, error: '' });
      },
      (error: unknown) => {
        if (live) setList({ workspaces: [], loading: false, error: error instanceof Error ? error.message : String(error) });
      },
    );
    return () => {
      live = false;
    };
  }, [userId, epoch, load]);

  // A workspace created here joins the list at once, at its end, without waiting for a reload.
  useEffect(
    () =>
      on_workspace_appended((workspace) =>
        setList((current) => ({ ...current, workspaces: with_appended(current.workspaces, workspace) })),
      ),
    [],
  );

  return list;
}
