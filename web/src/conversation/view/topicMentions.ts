// The open topic's members as its composer offers them after "@" and as its messages mark them.
// Outside a topic (or while its members load) there are none, and "@name" stays plain text.
import type { MemberLike } from '../composer/mentions';
import { is_ai_bot } from '../core';
import type { MentionContext } from '../display/textSegments';
import type { TopicViewInfo } from '../sources';

export function mention_members(info: TopicViewInfo | null): MemberLike[] | null {
  return info ? info.members.map((member) => ({ user_id: member.userId, username: member.username, role: member.role, isAiBot: is_ai_bot(member.userId) })) : null;
}

/** Names are matched whatever their case, as the service keeps them unique that way. */
export function mention_context(info: TopicViewInfo | null, ownUserId: string | null): MentionContext | null {
  if (!info) return null;
  return { memberIdsByName: new Map(info.members.map((member) => [member.username.toLowerCase(), member.userId])), ownUserId };
}
