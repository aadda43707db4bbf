// The workspace records as the sidebar lists and hands them on.
import type { SidebarWorkspace } from '../../shell';
import type { Workspace } from '../records';

export function sidebar_workspace_of(workspace: Workspace): SidebarWorkspace {
  const { id, name, role, avatar_url, avatar, unread_count, mention_count } = workspace;
  return { id, name, role, avatar_url, avatar, unread_count, mention_count };
}
