// The feature's place in the provider tree: the personal pins, and the module-wide workspace
// list cache, which follows the signed-in user and is emptied when nobody is.
import { useEffect, type ReactNode } from 'react';
import { useRealtimeFeature, type RealtimeFeatureDeps } from '../realtime';
import { useAuth } from '../session/auth';
import { topic_notify_mode } from './pins/notifyModes';
import { PinsProvider } from './pins/PinsProvider';
import { clear_workspace_list_cache } from './workspaceListCache';

// The contacts' message alerts read each topic's notification mode through the channel's feature
// registry.
const notifyModes: RealtimeFeatureDeps = { topicNotifyMode: topic_notify_mode };

export function WorkspacesProvider({ children }: { children: ReactNode }) {
  useRealtimeFeature(notifyModes);
  const userId = useAuth().identityRow?.userId ?? null;
  useEffect(() => {
    if (!userId) clear_workspace_list_cache();
  }, [userId]);
  return <PinsProvider>{children}</PinsProvider>;
}
