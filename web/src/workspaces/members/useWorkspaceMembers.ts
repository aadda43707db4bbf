// A workspace's members, reloaded with its topic list (the live notice of a member change raises
// that list's epoch). Null until the list of this workspace has loaded.
import { useEffect, useState } from 'react';
import { useTopicListEpoch } from '../listEpochs';
import type { WorkspaceMember } from '../records';
import { list_members } from '../workspaceApi';

export function useWorkspaceMembers(workspaceId: string | null): readonly WorkspaceMember[] | null {
  const epoch = useTopicListEpoch(workspaceId);
  const [loaded, setLoaded] = useState<{ workspaceId: string; members: readonly WorkspaceMember[] } | null>(null);
  useEffect(() => {
    if (!workspaceId) return;
    const controller = new AbortController();
    list_members(workspaceId, controller.signal).then(
      ({ members }) => {
        if (!controller.signal.aborted) setLoaded({ workspaceId, members });
      },
      // A failed reload keeps what was shown; a first one leaves the count unknown.
      () => undefined,
    );
    return () => controller.abort();
  }, [workspaceId, epoch]);
  return loaded && loaded.workspaceId === workspaceId ? loaded.members : null;
}
