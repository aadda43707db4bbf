// What a deep link asked to open inside a topic: a library page ("doc") or a board card
// ("card"). The link records it as it selects the topic; the library or the board opens it once
// loaded and then takes it away. One at a time: a new link replaces the old one.
import { useCallback, useSyncExternalStore } from 'react';
import type { DeepLinkTarget } from './deepLinks';

let pending: DeepLinkTarget | null = null;
const listeners = new Set<() => void>();

function notify(): void {
  for (const listener of listeners) listener();
}

export function set_pending_entity(target: DeepLinkTarget | null): void {
  pending = target;
  notify();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/**
 * The id of the page or card waiting in this topic, and the call that takes it away once it
 * was handled (found or not).
 */
export function usePendingEntity(kind: DeepLinkTarget['kind'], workspaceId: string | null, topicId: string | null) {
  const target = useSyncExternalStore(subscribe, () => pending);
  const matches = target !== null && target.kind === kind && target.workspaceId === workspaceId && target.topicId === topicId;
  const entityId = matches ? target.entityId : null;
  const handled = useCallback(() => {
    if (pending !== null && pending.kind === kind && pending.entityId === entityId) set_pending_entity(null);
  }, [kind, entityId]);
  return { entityId, handled };
}
