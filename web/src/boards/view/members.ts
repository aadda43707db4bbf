// Who a card may be assigned to: on a vault board its owner alone, on a topic board the
// workspace's members.
import type { AvatarSources } from '../../ui';

export type MemberOption = { userId: string; username: string; avatar: AvatarSources | null };

export function member_by_id(members: readonly MemberOption[], userId: string | null): MemberOption | null {
  return userId === null ? null : (members.find((member) => member.userId === userId) ?? null);
}
