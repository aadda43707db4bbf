import { describe, expect, it } from 'vitest';
import { initial_shell_view, shell_view_reducer, type ShellView, type ShellViewAction } from './shellView';

const workspace = { id: 'w1', name: 'Команда', role: 'owner', avatar_url: null, avatar: null, unread_count: 0, mention_count: 0 };
const run = (actions: ShellViewAction[], start: ShellView = initial_shell_view()) => actions.reduce(shell_view_reducer, start);

describe('shell navigation', () => {
  it('choosing a workspace on the narrow layout opens its topics and closes settings', () => {
    const view = run([{ type: 'open-settings' }, { type: 'choose-workspace', workspace, isNarrow: true }]);
    expect(view).toMatchObject({ settingsOpen: false, sidebarTab: 'workspaces', sidebarWorkspace: workspace, workspaceTopicsView: workspace });
  });

  it('choosing a direct chat closes settings, the topics screen, the sidebar workspace and a claimed screen', () => {
    const view = run([
      { type: 'choose-workspace', workspace, isNarrow: true },
      { type: 'show-content', screen: 'studio' },
      { type: 'choose-direct-chat' },
    ]);
    expect(view).toMatchObject({ settingsOpen: false, sidebarWorkspace: null, workspaceTopicsView: null, contentScreen: null });
  });

  it('claiming the content pane closes settings; releasing it leaves them as they are', () => {
    const claimed = run([{ type: 'open-settings' }, { type: 'show-content', screen: 'board' }]);
    expect(claimed).toMatchObject({ settingsOpen: false, contentScreen: 'board' });
    const released = run([{ type: 'open-settings' }, { type: 'show-content', screen: null }], claimed);
    expect(released).toMatchObject({ settingsOpen: true, contentScreen: null });
  });

  it('takes a newer workspace name from the open topic, and only when it differs', () => {
    const chosen = run([{ type: 'choose-workspace', workspace, isNarrow: false }]);
    expect(shell_view_reducer(chosen, { type: 'rename-sidebar-workspace', name: 'Команда' })).toBe(chosen);
    expect(shell_view_reducer(chosen, { type: 'rename-sidebar-workspace', name: 'Отдел' }).sidebarWorkspace?.name).toBe('Отдел');
  });

  it('the workspace as the list reloaded it replaces the chosen one when it differs, and only that one', () => {
    const chosen = run([{ type: 'choose-workspace', workspace, isNarrow: true }]);
    // The same record again changes nothing, so a list reload redraws nothing.
    expect(shell_view_reducer(chosen, { type: 'update-workspace-record', workspace: { ...workspace, avatar: null } })).toBe(chosen);
    const promoted = { ...workspace, role: 'admin', name: 'Отдел' };
    const changed = shell_view_reducer(chosen, { type: 'update-workspace-record', workspace: promoted });
    expect(changed).toMatchObject({ sidebarWorkspace: promoted, workspaceTopicsView: promoted });
    expect(shell_view_reducer(chosen, { type: 'update-workspace-record', workspace: { ...promoted, id: 'w2' } })).toBe(chosen);
    expect(run([{ type: 'update-workspace-record', workspace }]).sidebarWorkspace).toBeNull();
  });

  it('a new workspace picture reaches the chosen workspace and its topics screen, and no other workspace', () => {
    const chosen = run([{ type: 'choose-workspace', workspace, isNarrow: true }]);
    const avatar = { original_url: 'http://x/a' };
    const changed = shell_view_reducer(chosen, { type: 'set-workspace-avatar', workspaceId: workspace.id, avatar_url: 'http://x/a', avatar });
    expect(changed.sidebarWorkspace).toMatchObject({ avatar_url: 'http://x/a', avatar });
    expect(changed.workspaceTopicsView).toMatchObject({ avatar_url: 'http://x/a', avatar });
    const other = shell_view_reducer(chosen, { type: 'set-workspace-avatar', workspaceId: `${workspace.id}-other`, avatar_url: 'http://x/b', avatar });
    expect(other.sidebarWorkspace).toEqual(chosen.sidebarWorkspace);
    expect(run([{ type: 'set-workspace-avatar', workspaceId: workspace.id, avatar_url: null, avatar: null }]).sidebarWorkspace).toBeNull();
  });

  it('signing out clears the sidebar workspace, the topics screen and a claimed screen', () => {
    const view = run([{ type: 'choose-workspace', workspace, isNarrow: true }, { type: 'show-content', screen: 'docs' }, { type: 'signed-out' }]);
    expect(view).toMatchObject({ sidebarWorkspace: null, workspaceTopicsView: null, contentScreen: null });
  });

  it('choosing a studio closes settings, the topics screen and the sidebar workspace; a chat, signing out or a drop lets it go', () => {
    const chosen = run([{ type: 'open-settings' }, { type: 'choose-workspace', workspace, isNarrow: true }, { type: 'choose-studio', studioId: 's1' }]);
    expect(chosen).toMatchObject({ settingsOpen: false, sidebarWorkspace: null, workspaceTopicsView: null, selectedStudioId: 's1' });
    for (const action of [{ type: 'choose-direct-chat' }, { type: 'signed-out' }, { type: 'drop-studio' }] as const) {
      expect(shell_view_reducer(chosen, action).selectedStudioId).toBeNull();
    }
    const none = run([]);
    expect(shell_view_reducer(none, { type: 'drop-studio' })).toBe(none);
  });
});
