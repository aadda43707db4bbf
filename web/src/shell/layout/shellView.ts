// The view state that ties the feature screens together (which workspace the sidebar shows,
// whether settings fill the content pane, the open topic's header labels, the selected studio,
// deep-link targets waiting for their board or library). In memory only: none of it survives a
// reload.

export type SidebarWorkspace = {
  id: string;
  name: string;
  role: string;
  avatar_url: string | null;
  avatar: unknown;
  unread_count: number;
  mention_count: number;
};

export type TopicLabels = {
  workspaceName: string;
  topicName: string;
  iconKey: string | null;
  colorVariant: string | null;
  aiAllowed: boolean;
  topic_type: 'chat' | 'kanban' | 'documentation';
  board_id: string | null;
  topic_visibility: 'public' | 'private';
  can_edit_topic_privacy: boolean;
};

export type JumpTarget = {
  workspaceId: string;
  workspaceName: string;
  topicId: string;
  topicName: string;
  messageId: string;
  createdAt: number;
};

export type PendingTarget = { workspaceId: string; topicId: string; entityId: string };

export type ShellView = {
  settingsOpen: boolean;
  sidebarWorkspace: SidebarWorkspace | null;
  workspaceTopicsView: SidebarWorkspace | null;
  topicLabels: TopicLabels | null;
  jumpTarget: JumpTarget | null;
  pinnedTopicIds: Readonly<Record<string, readonly string[]>>;
  topicsRefreshEpoch: Readonly<Record<string, number>>;
  listRefreshEpoch: number;
  forwardDraft: unknown | null;
  narrowLibraryPane: 'library' | 'page';
  pendingOpenCard: PendingTarget | null;
  pendingOpenPage: PendingTarget | null;
  sidebarTab: 'chats' | 'workspaces';
  sections: { workspaces: boolean; studios: boolean; vaults: boolean; directChats: boolean };
  favouriteWorkspace: SidebarWorkspace | null;
  favouritePickerOpen: boolean;
  favouriteBusy: boolean;
  selectedStudioId: string | null;
  boardToDelete: { boardId: string; workspaceId: string | null; topicId: string | null; vaultId: string | null } | null;
};

export function initial_shell_view(): ShellView {
  return {
    settingsOpen: false,
    sidebarWorkspace: null,
    workspaceTopicsView: null,
    topicLabels: null,
    jumpTarget: null,
    pinnedTopicIds: {},
    topicsRefreshEpoch: {},
    listRefreshEpoch: 0,
    forwardDraft: null,
    narrowLibraryPane: 'library',
    pendingOpenCard: null,
    pendingOpenPage: null,
    sidebarTab: 'chats',
    sections: { workspaces: true, studios: true, vaults: false, directChats: true },
    favouriteWorkspace: null,
    favouritePickerOpen: false,
    favouriteBusy: false,
    selectedStudioId: null,
    boardToDelete: null,
  };
}

export type ShellViewAction =
  | { type: 'open-settings' }
  | { type: 'close-settings' }
  | { type: 'choose-workspace'; workspace: SidebarWorkspace; isNarrow: boolean }
  | { type: 'leave-workspace-topics' }
  | { type: 'choose-direct-chat' }
  | { type: 'choose-studio'; studioId: string }
  | { type: 'drop-studio' }
  | { type: 'set-topic-labels'; labels: TopicLabels | null }
  | { type: 'set-jump-target'; target: JumpTarget | null }
  | { type: 'set-sidebar-tab'; tab: 'chats' | 'workspaces' }
  | { type: 'toggle-section'; section: keyof ShellView['sections'] }
  | { type: 'pinned-topics-changed'; workspaceId: string; topicId: string; pinned: boolean }
  | { type: 'set-pinned-topics'; workspaceId: string; topicIds: readonly string[] }
  | { type: 'refresh-topics'; workspaceId: string }
  | { type: 'refresh-list' }
  | { type: 'set-forward-draft'; draft: unknown | null }
  | { type: 'set-narrow-library-pane'; pane: 'library' | 'page' }
  | { type: 'set-pending-card'; target: PendingTarget | null }
  | { type: 'set-pending-page'; target: PendingTarget | null }
  | { type: 'open-topic-changed'; topicId: string | null }
  | { type: 'set-favourite'; workspace: SidebarWorkspace | null }
  | { type: 'set-favourite-picker'; open: boolean }
  | { type: 'set-favourite-busy'; busy: boolean }
  | { type: 'set-board-to-delete'; board: ShellView['boardToDelete'] }
  | { type: 'signed-out' };

export function shell_view_reducer(state: ShellView, action: ShellViewAction): ShellView {
  switch (action.type) {
    case 'open-settings':
      return state.settingsOpen ? state : { ...state, settingsOpen: true };
    case 'close-settings':
      return state.settingsOpen ? { ...state, settingsOpen: false } : state;
    case 'choose-workspace':
      return {
        ...state,
        settingsOpen: false,
        sidebarTab: 'workspaces',
        jumpTarget: null,
        topicLabels: null,
        sidebarWorkspace: action.workspace,
        workspaceTopicsView: action.isNarrow ? action.workspace : state.workspaceTopicsView,
      };
    case 'leave-workspace-topics':
      return { ...state, workspaceTopicsView: null };
    case 'choose-direct-chat':
      return { ...state, settingsOpen: false, workspaceTopicsView: null, sidebarWorkspace: null, selectedStudioId: null };
    case 'choose-studio':
      return {
        ...state,
        settingsOpen: false,
        workspaceTopicsView: null,
        sidebarWorkspace: null,
        selectedStudioId: action.studioId,
      };
    case 'drop-studio':
      return state.selectedStudioId === null ? state : { ...state, selectedStudioId: null };
    case 'set-topic-labels': {
      const labels = action.labels;
      // The header may know a newer workspace name than the sidebar's record.
      const workspace =
        labels && state.sidebarWorkspace && state.sidebarWorkspace.name !== labels.workspaceName && labels.workspaceName
          ? { ...state.sidebarWorkspace, name: labels.workspaceName }
          : state.sidebarWorkspace;
      return { ...state, topicLabels: labels, sidebarWorkspace: workspace };
    }
    case 'set-jump-target':
      return { ...state, jumpTarget: action.target };
    case 'set-sidebar-tab':
      return state.sidebarTab === action.tab ? state : { ...state, sidebarTab: action.tab };
    case 'toggle-section':
      return { ...state, sections: { ...state.sections, [action.section]: !state.sections[action.section] } };
    case 'pinned-topics-changed': {
      const current = state.pinnedTopicIds[action.workspaceId] ?? [];
      const without = current.filter((id) => id !== action.topicId);
      const next = action.pinned ? [...without, action.topicId] : without;
      return { ...state, pinnedTopicIds: { ...state.pinnedTopicIds, [action.workspaceId]: next } };
    }
    case 'set-pinned-topics':
      return { ...state, pinnedTopicIds: { ...state.pinnedTopicIds, [action.workspaceId]: action.topicIds } };
    case 'refresh-topics':
      return {
        ...state,
        topicsRefreshEpoch: {
          ...state.topicsRefreshEpoch,
          [action.workspaceId]: (state.topicsRefreshEpoch[action.workspaceId] ?? 0) + 1,
        },
      };
    case 'refresh-list':
      return { ...state, listRefreshEpoch: state.listRefreshEpoch + 1 };
    case 'set-forward-draft':
      return { ...state, forwardDraft: action.draft };
    case 'set-narrow-library-pane':
      return { ...state, narrowLibraryPane: action.pane };
    case 'set-pending-card':
      return { ...state, pendingOpenCard: action.target };
    case 'set-pending-page':
      return { ...state, pendingOpenPage: action.target };
    case 'open-topic-changed': {
      const keep = (target: PendingTarget | null) => (target && action.topicId !== null && target.topicId === action.topicId ? target : null);
      const card = keep(state.pendingOpenCard);
      const page = keep(state.pendingOpenPage);
      const labels = action.topicId === null ? null : state.topicLabels;
      if (card === state.pendingOpenCard && page === state.pendingOpenPage && labels === state.topicLabels) return state;
      return { ...state, pendingOpenCard: card, pendingOpenPage: page, topicLabels: labels };
    }
    case 'set-favourite':
      return { ...state, favouriteWorkspace: action.workspace };
    case 'set-favourite-picker':
      return { ...state, favouritePickerOpen: action.open };
    case 'set-favourite-busy':
      return { ...state, favouriteBusy: action.busy };
    case 'set-board-to-delete':
      return { ...state, boardToDelete: action.board };
    case 'signed-out':
      return { ...state, sidebarWorkspace: null, workspaceTopicsView: null };
    default: {
      const never: never = action;
      return never;
    }
  }
}
