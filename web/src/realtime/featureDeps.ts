// The router's callbacks that feature modules own (contacts and unread counts, history sync,
// the outbox, studio jobs, push registration, calls). Each module registers what it has from
// its provider; until one does, its frames are routed to nothing and its callbacks do nothing.
import { useEffect } from 'react';
import type { IncomingAlerts } from './handlers/incomingContext';
import type { FeatureFrameHandlers, FrameRouterDeps } from './routerDeps';
import type { TabSyncMessage } from './tabChannel';

export type RealtimeFeatureDeps = Partial<
  Pick<
    FrameRouterDeps,
    | 'getIncoming'
    | 'voiceSessionRef'
    | 'dispatchStudio'
    | 'getStudioJobs'
    | 'refreshStudioJobs'
    | 'notifyMessagesChanged'
    | 'repairSync'
    | 'dispatchContacts'
    | 'refreshContacts'
    | 'refreshUnreadCounts'
    | 'notifyContactsChanged'
    | 'replaceStoredContacts'
    | 'failOutgoingMessage'
    | 'getMessageAiSurface'
    | 'ensurePushRegistration'
  >
> & {
  frameHandlers?: FeatureFrameHandlers;
  /** "messages-changed", "contacts-changed" and "idb-changed" from other tabs. */
  onTabNotice?(message: Extract<TabSyncMessage, { type: 'messages-changed' | 'contacts-changed' | 'idb-changed' }>): void;
  /** The window event `quen:messages-changed` of this tab. */
  onMessagesChanged?(peerId: string): void;
  /** The workspace feature's topic lists: new activity, and the debounced read mark of the topic on screen. */
  refreshTopicList?(workspaceId: string): void;
  scheduleMarkTopicRead?(workspaceId: string, topicId: string): void;
  /** The workspace feature's notification mode of a topic, read when one of its messages arrives. */
  topicNotifyMode?(workspaceId: string, topicId: string): 'all' | 'mentions' | 'none';
  /** Removes delivered system notifications of a tag (a peer id, or "w-<workspace>-<topic>"). */
  clearMessageNotifications?(tag: string): void;
  /** Sounds and notifications of incoming messages. */
  incomingAlerts?: IncomingAlerts;
};

const registrations: RealtimeFeatureDeps[] = [];

/**
 * Adds a module's callbacks; a later registration wins for the same member, except the change
 * notices, which every registration hears. Returns the removal.
 */
export function register_realtime_feature(deps: RealtimeFeatureDeps): () => void {
  registrations.push(deps);
  return () => {
    const index = registrations.indexOf(deps);
    if (index >= 0) registrations.splice(index, 1);
  };
}

/**
 * Registers a feature's frame handlers and callbacks while the calling component is mounted
 * (normally the feature's provider). Pass a memoised object: a new object registers anew.
 */
export function useRealtimeFeature(deps: RealtimeFeatureDeps): void {
  useEffect(() => register_realtime_feature(deps), [deps]);
}

export function feature_deps(): RealtimeFeatureDeps {
  const merged: RealtimeFeatureDeps = {};
  const handlers: FeatureFrameHandlers = {};
  const current = [...registrations];
  for (const deps of current) {
    Object.assign(merged, deps);
    Object.assign(handlers, deps.frameHandlers ?? {});
  }
  merged.frameHandlers = handlers;
  // Several features act on the same notice (the chat reloads what is on screen, the contacts
  // recount unread rows): none may silence another.
  merged.onTabNotice = (message) => {
    for (const deps of current) deps.onTabNotice?.(message);
  };
  merged.onMessagesChanged = (peerId) => {
    for (const deps of current) deps.onMessagesChanged?.(peerId);
  };
  return merged;
}
