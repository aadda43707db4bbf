// Names of a workspace's members for the topic rows' preview lines, reloaded with the topic list.
import { useCallback, useEffect, useState } from 'react';
import { useTopicListEpoch } from '../listEpochs';
import { list_members } from '../workspaceApi';

export function useMemberNames(workspaceId: string | null): (userId: string) => string | null {
  const epoch = useTopicListEpoch(workspaceId);
  const [names, setNames] = useState<{ workspaceId: string | null; byId: ReadonlyMap<string, string> }>({ workspaceId: null, byId: new Map() });
  useEffect(() => {
    if (!workspaceId) return;
    const controller = new AbortController();
    list_members(workspaceId, controller.signal).then(
      ({ members }) => {
        if (!controller.signal.aborted) setNames({ workspaceId, byId: new Map(members.map((member) => [member.user_id, member.username])) });
      },
      // Without names the rows show the preview alone.
      () => undefined,
    );
    return () => controller.abort();
  }, [workspaceId, epoch]);
  const byId = names.workspaceId === workspaceId ? names.byId : null;
  return useCallback((userId: string) => byId?.get(userId) ?? null, [byId]);
}
