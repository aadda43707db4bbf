// The open topic's header facts, the user's role and the members whose names and pictures the
// bubbles show, loaded once per topic. Authors resolve as member name, else contact name, else
// the start of their id.
import { useCallback, useEffect, useState } from 'react';
import type { RemoteAuthor } from '../display/bubbleTypes';
import type { SidebarContact } from '../sidebar/sidebarTypes';
import type { ConversationSources, TopicViewInfo } from '../sources';
import { MEMBER_RIGHTS, type TopicRights } from './rowPermissions';

export type TopicView = {
  info: TopicViewInfo | null;
  /** What the user may do with the topic's messages. */
  rights: TopicRights;
  resolveAuthor: (userId: string) => RemoteAuthor | null;
  /** Takes what a menu action changed into the loaded facts. */
  patchInfo: (patch: Partial<TopicViewInfo>) => void;
};

export function author_of(userId: string, info: TopicViewInfo | null, contacts: readonly SidebarContact[]): RemoteAuthor {
  const member = info?.members.find((m) => m.userId === userId);
  if (member) return { name: member.username, avatar: member.avatar, role: member.role };
  const contact = contacts.find((c) => c.user_id === userId);
  if (contact) return { name: contact.username, avatar: null, role: null };
  return { name: `${userId.slice(0, 8)}…`, avatar: null, role: null };
}

export function useTopicView(topic: { workspaceId: string; topicId: string } | null, sources: ConversationSources): TopicView {
  const [info, setInfo] = useState<TopicViewInfo | null>(null);
  const load = sources.loadTopicView;
  const workspaceId = topic?.workspaceId ?? null;
  const topicId = topic?.topicId ?? null;
  useEffect(() => {
    setInfo(null);
    if (!workspaceId || !topicId) return;
    const controller = new AbortController();
    load(workspaceId, topicId, controller.signal).then(
      (loaded) => {
        if (!controller.signal.aborted) setInfo(loaded);
      },
      () => undefined,
    );
    return () => controller.abort();
  }, [workspaceId, topicId, load]);
  const contacts = sources.contacts.contacts;
  const resolveAuthor = useCallback((userId: string) => author_of(userId, info, contacts), [info, contacts]);
  const patchInfo = useCallback((patch: Partial<TopicViewInfo>) => setInfo((current) => (current ? { ...current, ...patch } : current)), []);
  const rights = info?.permissions ?? MEMBER_RIGHTS;
  return { info, rights, resolveAuthor, patchInfo };
}
