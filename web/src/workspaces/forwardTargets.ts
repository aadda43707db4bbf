// The workspaces and topics a message may be forwarded into, as the forward dialog lists them.
import type { FeaturePorts } from '../shell';
import { list_topics } from './topicApi';
import { list_workspaces } from './workspaceApi';
import { read_workspace_list_cache } from './workspaceListCache';

const named = ({ id, name }: { id: string; name: string }) => ({ id, name });

export const forward_targets: FeaturePorts['forwardTargets'] = {
  cachedWorkspaces: () => {
    const cached = read_workspace_list_cache();
    return { workspaces: cached.workspaces.map(named), hasLoaded: cached.has_loaded };
  },
  listWorkspaces: async () => (await list_workspaces()).map(named),
  listTopics: async (workspaceId) => (await list_topics(workspaceId)).topics.map(named),
};
