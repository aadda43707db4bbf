// The shell's navigation: what the panes show (settings, a workspace, a feature's screen in the
// content pane), the narrow layout's tab and which sidebar sections are open. In memory only:
// none of it survives a reload. State of the screens themselves lives in their features.
import { assertNever } from '../assertNever';

export type SidebarWorkspace = {
  id: string;
  name: string;
  role: string;
  avatar_url: string | null;
  avatar: unknown;
  unread_count: number;
  mention_count: number;
};

/**
 * The content-pane screens a feature may claim over the conversation view (the selected
 * conversation's own view is the default and needs no claim).
 */
export type ContentScreen = 'studio' | 'docs' | 'board';

export type SidebarTab = 'chats' | 'workspaces';

export type ShellView = {
  settingsOpen: boolean;
  /** Workspace chosen in the sidebar; the wide layout shows its topic rail. */
  sidebarWorkspace: SidebarWorkspace | null;
  /** The same record while the narrow layout's topic list of that workspace is open. */
  workspaceTopicsView: SidebarWorkspace | null;
  /** A feature screen that holds the content pane instead of the conversation view. */
  contentScreen: ContentScreen | null;
  /** The studio chosen in the sidebar; it lasts while the main AI bot's chat stays selected. */
  selectedStudioId: string | null;
  sidebarTab: SidebarTab;
  sections: { workspaces: boolean; studios: boolean; vaults: boolean; directChats: boolean };
};

export function initial_shell_view(): ShellView {
  return {
    settingsOpen: false,
    sidebarWorkspace: null,
    workspaceTopicsView: null,
    contentScreen: null,
    selectedStudioId: null,
    sidebarTab: 'chats',
    sections: { workspaces: true, studios: true, vaults: false, directChats: true },
  };
}

export type ShellViewAction =
  | { type: 'open-settings' }
  | { type: 'close-settings' }
  | { type: 'choose-workspace'; workspace: SidebarWorkspace; isNarrow: boolean }
  | { type: 'rename-sidebar-workspace'; name: string }
  | { type: 'set-workspace-avatar'; workspaceId: string; avatar_url: string | null; avatar: unknown }
  /** The workspace as the list loaded it last: its name, the user's role, picture and counts. */
  | { type: 'update-workspace-record'; workspace: SidebarWorkspace }
  | { type: 'leave-workspace-topics' }
  | { type: 'choose-direct-chat' }
  /** The caller also selects the main AI bot's chat, which the studio works in. */
  | { type: 'choose-studio'; studioId: string }
  | { type: 'drop-studio' }
  | { type: 'show-content'; screen: ContentScreen | null }
  | { type: 'set-sidebar-tab'; tab: SidebarTab }
  | { type: 'toggle-section'; section: keyof ShellView['sections'] }
  | { type: 'signed-out' };

function same_workspace_record(a: SidebarWorkspace, b: SidebarWorkspace): boolean {
  return (
    a.name === b.name &&
    a.role === b.role &&
    a.avatar_url === b.avatar_url &&
    a.unread_count === b.unread_count &&
    a.mention_count === b.mention_count &&
    JSON.stringify(a.avatar) === JSON.stringify(b.avatar)
  );
}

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
        sidebarWorkspace: action.workspace,
        workspaceTopicsView: action.isNarrow ? action.workspace : state.workspaceTopicsView,
      };
    case 'rename-sidebar-workspace': {
      // The open topic's header may know a newer workspace name than the sidebar's record.
      const workspace = state.sidebarWorkspace;
      if (!workspace || !action.name || workspace.name === action.name) return state;
      return { ...state, sidebarWorkspace: { ...workspace, name: action.name } };
    }
    case 'set-workspace-avatar': {
      const update = (workspace: SidebarWorkspace | null) =>
        workspace?.id === action.workspaceId ? { ...workspace, avatar_url: action.avatar_url, avatar: action.avatar } : workspace;
      return { ...state, sidebarWorkspace: update(state.sidebarWorkspace), workspaceTopicsView: update(state.workspaceTopicsView) };
    }
    case 'update-workspace-record': {
      // A role or name changed live must reach the rail's and the screen's offers; an equal
      // record keeps the state as it is, so a list reload redraws nothing.
      const update = (current: SidebarWorkspace | null) =>
        current?.id === action.workspace.id && !same_workspace_record(current, action.workspace) ? action.workspace : current;
      const sidebarWorkspace = update(state.sidebarWorkspace);
      const workspaceTopicsView = update(state.workspaceTopicsView);
      if (sidebarWorkspace === state.sidebarWorkspace && workspaceTopicsView === state.workspaceTopicsView) return state;
      return { ...state, sidebarWorkspace, workspaceTopicsView };
    }
    case 'leave-workspace-topics':
      return state.workspaceTopicsView === null ? state : { ...state, workspaceTopicsView: null };
    case 'choose-direct-chat':
      return { ...state, settingsOpen: false, workspaceTopicsView: null, sidebarWorkspace: null, contentScreen: null, selectedStudioId: null };
    case 'choose-studio':
      return { ...state, settingsOpen: false, workspaceTopicsView: null, sidebarWorkspace: null, contentScreen: null, selectedStudioId: action.studioId };
    case 'drop-studio':
      return state.selectedStudioId === null ? state : { ...state, selectedStudioId: null };
    case 'show-content':
      if (state.contentScreen === action.screen) return state;
      // Releasing the pane leaves the rest of the navigation alone; claiming it brings it to front.
      if (action.screen === null) return { ...state, contentScreen: null };
      return { ...state, settingsOpen: false, workspaceTopicsView: null, contentScreen: action.screen };
    case 'set-sidebar-tab':
      return state.sidebarTab === action.tab ? state : { ...state, sidebarTab: action.tab };
    case 'toggle-section':
      return { ...state, sections: { ...state.sections, [action.section]: !state.sections[action.section] } };
    case 'signed-out':
      return { ...state, sidebarWorkspace: null, workspaceTopicsView: null, contentScreen: null, selectedStudioId: null };
    default:
      return assertNever(action, state);
  }
}
