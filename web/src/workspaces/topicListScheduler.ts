// Coalesces bursts of live frames: many messages of one workspace within 320 ms reload its
// topic list (and the workspace list) once, and reading a topic sends one mark-read per 400 ms
// of quiet. Other modules call the two module-wide functions; they do nothing until the shell
// has installed a scheduler.
import { useEffect } from 'react';
import { raise_topic_list_epoch, raise_workspace_list_epoch } from './listEpochs';
import { mark_topic_read } from './topicApi';

export const TOPIC_LIST_REFRESH_MS = 320;
export const MARK_READ_DELAY_MS = 400;

export type TopicListScheduler = {
  refresh(workspaceId: string): void;
  scheduleMarkRead(workspaceId: string, topicId: string): void;
  /** Cancels every pending timer. */
  cancel(): void;
};

export type TopicListSchedulerDeps = {
  raiseTopicEpoch(workspaceId: string): void;
  raiseWorkspaceEpoch(): void;
  markRead(workspaceId: string, topicId: string): Promise<void>;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  warn(message: string, error: unknown): void;
};

export function create_topic_list_scheduler(deps: TopicListSchedulerDeps): TopicListScheduler {
  const timers = new Map<string, unknown>();

  function restart(key: string, ms: number, run: () => void): void {
    const previous = timers.get(key);
    if (previous !== undefined) deps.clearTimeout(previous);
    timers.set(
      key,
      deps.setTimeout(() => {
        timers.delete(key);
        run();
      }, ms),
    );
  }

  const scheduler: TopicListScheduler = {
    refresh(workspaceId) {
      restart(`topics\u0000${workspaceId}`, TOPIC_LIST_REFRESH_MS, () => deps.raiseTopicEpoch(workspaceId));
      restart('workspaces', TOPIC_LIST_REFRESH_MS, () => deps.raiseWorkspaceEpoch());
    },
    scheduleMarkRead(workspaceId, topicId) {
      restart(`read\u0000${workspaceId}:${topicId}`, MARK_READ_DELAY_MS, () => {
        deps.markRead(workspaceId, topicId).then(
          () => scheduler.refresh(workspaceId),
          (error: unknown) => deps.warn('[quen] mark-read failed:', error),
        );
      });
    },
    cancel() {
      for (const handle of timers.values()) deps.clearTimeout(handle);
      timers.clear();
    },
  };
  return scheduler;
}

let installed: TopicListScheduler | null = null;

/** Asks for a reload of the workspace's topic list and of the workspace list. */
export function refresh_topic_list(workspaceId: string): void {
  installed?.refresh(workspaceId);
}

/** Asks for the topic to be marked read. */
export function schedule_mark_topic_read(workspaceId: string, topicId: string): void {
  installed?.scheduleMarkRead(workspaceId, topicId);
}

/** Makes the scheduler the target of the two functions above; returns the removal. */
export function install_topic_list_scheduler(scheduler: TopicListScheduler): () => void {
  installed = scheduler;
  return () => {
    scheduler.cancel();
    if (installed === scheduler) installed = null;
  };
}

/** Installs the page's scheduler while the calling component (the shell) is mounted. */
export function useTopicListScheduler(): void {
  useEffect(
    () =>
      install_topic_list_scheduler(
        create_topic_list_scheduler({
          raiseTopicEpoch: raise_topic_list_epoch,
          raiseWorkspaceEpoch: raise_workspace_list_epoch,
          markRead: mark_topic_read,
          setTimeout: (run, ms) => window.setTimeout(run, ms),
          clearTimeout: (handle) => window.clearTimeout(handle as number),
          warn: (message, error) => console.warn(message, error),
        }),
      ),
    [],
  );
}
