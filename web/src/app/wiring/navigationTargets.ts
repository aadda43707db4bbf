// The shell's view and the chat's selection as a history target, and the way back from an entry
// to a view: the joints between the shell's navigation and the messaging state.
import type { ConversationRef, TopicKind } from '../../messaging';
import type { NavEntry, NavTarget, ShellView, ShellViewAction, SidebarWorkspace, TopicLabels } from '../../shell';

/** The topic type an entry names; anything else reads as a chat. */
function topic_kind(type: string | undefined): TopicKind {
  return type === 'kanban' || type === 'documentation' ? type : 'chat';
}

/** The narrow topics screen first, else the selected conversation, else nothing. */
export function nav_target_of(view: ShellView, selection: ConversationRef | null): NavTarget | null {
  if (view.workspaceTopicsView) {
    return { kind: 'workspace-topics', workspaceId: view.workspaceTopicsView.id, workspaceName: view.workspaceTopicsView.name };
  }
  switch (selection?.kind) {
    case undefined:
      return null;
    case 'dm':
      return { kind: 'dm', peerId: selection.peerId };
    case 'vault':
      return { kind: 'vault', vaultId: selection.vaultId, vaultName: null };
    case 'vault-board':
      return { kind: 'vault-board', vaultId: selection.vaultId, boardId: selection.boardId, vaultName: null };
    case 'vault-doc':
      return { kind: 'vault-doc', vaultId: selection.vaultId, vaultName: null };
    case 'workspace-topic': {
      const workspaceName = view.sidebarWorkspace?.id === selection.workspaceId ? view.sidebarWorkspace.name : undefined;
      const labels: Partial<TopicLabels> = { topic_type: selection.topicType ?? 'chat' };
      if (workspaceName) labels.workspaceName = workspaceName;
      return { kind: 'workspace-topic', workspaceId: selection.workspaceId, topicId: selection.topicId, labels };
    }
  }
}

const DEFAULT_WORKSPACE_NAME = '// workspace';

/** The sidebar record for a workspace named by an entry: what the shell holds for it, else a plain one. */
export function workspace_record(view: ShellView, workspaceId: string, name: string | null): SidebarWorkspace {
  const known = [view.workspaceTopicsView, view.sidebarWorkspace].find((workspace) => workspace?.id === workspaceId) ?? null;
  return {
    id: workspaceId,
    name: name ?? known?.name ?? DEFAULT_WORKSPACE_NAME,
    role: known?.role ?? 'member',
    avatar_url: known?.avatar_url ?? null,
    avatar: known?.avatar ?? null,
    unread_count: known?.unread_count ?? 0,
    mention_count: known?.mention_count ?? 0,
  };
}

export type ViewStep = { shell: ShellViewAction[]; selection: ConversationRef | null };

/** What opening an entry does to the shell's view and the chat's selection, in order. */
export function view_step_for(entry: NavEntry | null, view: ShellView, aiBotUserId: string): ViewStep {
  const leaveScreens: ShellViewAction[] = [{ type: 'close-settings' }, { type: 'leave-workspace-topics' }, { type: 'show-content', screen: null }];
  switch (entry?.kind) {
    case undefined:
      return {
        shell: [...leaveScreens, { type: 'set-sidebar-tab', tab: view.workspaceTopicsView ? 'workspaces' : 'chats' }],
        selection: null,
      };
    case 'settings':
      return { shell: [{ type: 'leave-workspace-topics' }, { type: 'show-content', screen: null }, { type: 'open-settings' }], selection: null };
    case 'chat':
    case 'aiChat':
      return { shell: [{ type: 'choose-direct-chat' }], selection: { kind: 'dm', peerId: entry.kind === 'chat' ? entry.peerId : aiBotUserId } };
    case 'vault':
    case 'vaultDoc':
      return { shell: [{ type: 'choose-direct-chat' }], selection: { kind: entry.kind === 'vault' ? 'vault' : 'vault-doc', vaultId: entry.vaultId } };
    case 'vaultBoard':
      return { shell: [{ type: 'choose-direct-chat' }], selection: { kind: 'vault-board', vaultId: entry.vaultId, boardId: entry.boardId } };
    case 'workspaceTopics':
      return {
        shell: [{ type: 'close-settings' }, { type: 'choose-workspace', workspace: workspace_record(view, entry.workspaceId, entry.workspaceName), isNarrow: true }],
        selection: null,
      };
    case 'workspaceTopic':
      return {
        shell: [
          { type: 'choose-workspace', workspace: workspace_record(view, entry.workspaceId, entry.labels.workspaceName ?? null), isNarrow: false },
          { type: 'leave-workspace-topics' },
        ],
        selection: { kind: 'workspace-topic', workspaceId: entry.workspaceId, topicId: entry.topicId, topicType: topic_kind(entry.labels.topic_type) },
      };
  }
}
