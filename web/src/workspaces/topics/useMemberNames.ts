// Names of a workspace's members for the topic rows' preview lines.
import { useCallback, useMemo } from 'react';
import type { WorkspaceMember } from '../records';

export function useMemberNames(members: readonly WorkspaceMember[] | null): (userId: string) => string | null {
  const byId = useMemo(() => new Map((members ?? []).map((member) => [member.user_id, member.username])), [members]);
  return useCallback((userId: string) => byId.get(userId) ?? null, [byId]);
}
