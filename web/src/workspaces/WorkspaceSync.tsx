// The workspace feature's part of the running shell, drawn after the layout and showing nothing:
// the list scheduler, the pinned messages of the conversation on screen, the remembered topic of
// each workspace and the live notice that a workspace's topics or members changed.
import { useEffect, useMemo } from 'react';
import { useChatSelector } from '../messaging';
import { useRealtimeFeature, type RealtimeFeatureDeps } from '../realtime';
import { remember_last_topic } from './lastTopic';
import { usePinnedMessagesSync } from './pins/usePinnedMessagesSync';
import { refresh_topic_list, useTopicListScheduler } from './topicListScheduler';

function useRememberLastTopic(): void {
  const selected = useChatSelector((state) => state.selectedConversation);
  useEffect(() => {
    if (selected?.kind === 'workspace-topic') remember_last_topic(selected.workspaceId, selected.topicId);
  }, [selected]);
}

function useTopicListNotices(): void {
  const handlers = useMemo<RealtimeFeatureDeps>(
    () => ({ frameHandlers: { 'workspace.topicpin.relay': (payload) => refresh_topic_list(payload.workspace_id) } }),
    [],
  );
  useRealtimeFeature(handlers);
}

/** The lists' part alone: reloads on the scheduler's epochs and on the live notice. */
export function useWorkspaceListSync(): void {
  useTopicListScheduler();
  useTopicListNotices();
}

export function WorkspaceSync() {
  useWorkspaceListSync();
  usePinnedMessagesSync();
  useRememberLastTopic();
  return null;
}
