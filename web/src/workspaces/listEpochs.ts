// Refresh epochs: a counter per workspace for its topic list and one for the workspace list.
// Raising one makes every list that reads it load again.
import { useSyncExternalStore } from 'react';

const topicEpochs = new Map<string, number>();
let workspaceEpoch = 0;
const listeners = new Set<() => void>();

function notify(): void {
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function raise_topic_list_epoch(workspaceId: string): void {
  topicEpochs.set(workspaceId, (topicEpochs.get(workspaceId) ?? 0) + 1);
  notify();
}

export function raise_workspace_list_epoch(): void {
  workspaceEpoch += 1;
  notify();
}

export function topic_list_epoch(workspaceId: string | null): number {
  return workspaceId === null ? 0 : topicEpochs.get(workspaceId) ?? 0;
}

export function workspace_list_epoch(): number {
  return workspaceEpoch;
}

export function useTopicListEpoch(workspaceId: string | null): number {
  return useSyncExternalStore(subscribe, () => topic_list_epoch(workspaceId));
}

export function useWorkspaceListEpoch(): number {
  return useSyncExternalStore(subscribe, workspace_list_epoch);
}
