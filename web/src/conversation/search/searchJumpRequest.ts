// A workspace search hit chosen outside the open topic (another topic's hit, or the workspace's
// own search beside the topic list) opens the hit's topic, which then jumps to it once.
import { useSyncExternalStore } from 'react';

export type SearchJumpRequest = { scrollId: string; messageId: string };

let pending: SearchJumpRequest | null = null;
const listeners = new Set<() => void>();

function publish(next: SearchJumpRequest | null): void {
  pending = next;
  for (const listener of [...listeners]) listener();
}

export function request_search_jump(workspaceId: string, topicId: string, messageId: string): void {
  publish({ scrollId: `${workspaceId}:${topicId}`, messageId });
}

export function forget_search_jump(): void {
  if (pending) publish(null);
}

export function useSearchJumpRequest(): SearchJumpRequest | null {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => pending,
  );
}
