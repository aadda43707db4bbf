// The narrow layout's screen of one workspace: its header with the way back and the workspace's
// menu, then its topics. Choosing a topic opens it in place of this screen; the screen itself
// never opens one.
import { useCallback, useRef, useState } from 'react';
import { useChatDispatch } from '../../messaging';
import { useAuth } from '../../session/auth';
import { useNavigationBack, type ShellSlotProps, useFeaturePorts } from '../../shell';
import { DropdownMenu, type DropdownMenuItem } from '../../ui';
import { usePins } from '../pins/PinsProvider';
import type { Topic } from '../records';
import { topic_selection } from './topicSelection';
import { can } from '../roles';
import { useWorkspaceAvatarPicker } from '../avatar/useWorkspaceAvatarPicker';
import { MembersDialog } from '../members/MembersDialog';
import { IntegrationsDialog } from '../commerce/integrations';
import { useWorkspaceMembers } from '../members/useWorkspaceMembers';
import { WorkspaceAvatar } from '../sidebar/WorkspaceAvatar';
import { useTopicPages } from '../useTopicPages';
import { useWorkspaceList } from '../useWorkspaceList';
import { useCreateTopicDialog } from './dialogs/useCreateTopicDialog';
import { TopicList } from './TopicList';
import { topics_screen_menu, type TopicsScreenAction } from './topicsScreenMenu';
import { useMemberNames } from './useMemberNames';
import { useWorkspaceActions } from './useWorkspaceActions';

export function WorkspaceTopicsScreen({ view, navigate }: ShellSlotProps) {
  const shown = view.workspaceTopicsView;
  const userId = useAuth().identityRow?.userId ?? null;
  const list = useWorkspaceList(userId);
  const pins = usePins();
  const dispatch = useChatDispatch();
  const { WorkspaceSearchPanel, requestSearchJump } = useFeaturePorts();
  const back = useNavigationBack();
  const workspaceId = shown?.id ?? null;
  const pages = useTopicPages(workspaceId, null);
  const nameOf = useMemberNames(useWorkspaceMembers(workspaceId));
  // Kept with the workspace it was opened for, so another workspace starts on its list.
  const [panel, setPanel] = useState<{ workspaceId: string; kind: 'search' | 'members' | 'integrations' } | null>(null);
  const shownPanel = panel && panel.workspaceId === workspaceId ? panel.kind : null;
  const closePanel = useCallback(() => setPanel(null), []);
  const searchInputRef = useRef<HTMLInputElement>(null);
  const close = useCallback(() => back(() => navigate({ type: 'leave-workspace-topics' })), [back, navigate]);
  const avatarPicker = useWorkspaceAvatarPicker(workspaceId ?? '', (change) => {
    if (workspaceId) navigate({ type: 'set-workspace-avatar', workspaceId, ...change });
  });
  const open = useCallback(
    (topic: Topic) => {
      if (!workspaceId) return;
      dispatch({ type: 'set-selected-conversation', conversation: topic_selection(workspaceId, topic) });
      navigate({ type: 'leave-workspace-topics' });
    },
    [dispatch, navigate, workspaceId],
  );
  const createDialog = useCreateTopicDialog(workspaceId, pages.addTopic, open);
  const chooseHit = useCallback(
    (hit: { topicId: string; messageId: string }) => {
      if (!workspaceId) return;
      requestSearchJump(workspaceId, hit.topicId, hit.messageId);
      dispatch({ type: 'set-selected-conversation', conversation: { kind: 'workspace-topic', workspaceId, topicId: hit.topicId } });
      navigate({ type: 'leave-workspace-topics' });
    },
    [dispatch, navigate, workspaceId, requestSearchJump],
  );
  // The loaded list knows the newest name and the user's role; the screen's record may be older.
  const workspace = shown ? (list.workspaces.find((item) => item.id === shown.id) ?? shown) : null;
  const workspaceActions = useWorkspaceActions(workspace, userId, { onGone: close });
  if (!shown || !workspace) return null;

  const role = workspace.role;
  const isPinned = pins.isPinned('workspace', shown.id);
  const run = (action: TopicsScreenAction) => {
    switch (action) {
      case 'create-topic':
        createDialog.open();
        return;
      case 'search':
      case 'members':
      case 'integrations':
        setPanel({ workspaceId: shown.id, kind: action });
        return;
      case 'change-avatar':
        avatarPicker.pick();
        return;
      case 'toggle-workspace-pin':
        void pins.togglePin('workspace', shown.id);
        return;
      case 'rename-workspace':
        workspaceActions.rename();
        return;
      case 'delete-workspace':
        workspaceActions.remove();
        return;
      case 'leave-workspace':
        workspaceActions.leave();
        return;
    }
  };
  const menuItems: DropdownMenuItem[] = topics_screen_menu(role, isPinned).map((entry) => ({ ...entry, onSelect: () => run(entry.id) }));

  return (
    <section className="workspace-topics-screen" aria-label={`Подпространства: ${workspace.name}`}>
      <header className="workspace-topics-screen__head">
        <button type="button" className="workspace-topics-screen__back" aria-label="Назад" onClick={close}>
          {'<'}
        </button>
        <WorkspaceAvatar workspace={workspace} size="small" />
        <div className="workspace-topics-screen__titles">
          <div className="workspace-topics-screen__name" title={workspace.name} dir="auto">
            {workspace.name}
          </div>
          <div className="workspace-topics-screen__subtitle">Подпространства</div>
        </div>
        <DropdownMenu items={menuItems} title="Меню пространства" className="workspace-topics-screen__menu" />
        {avatarPicker.element}
      </header>
      {shownPanel === 'search' ? (
        <div className="workspace-topics-screen__search">
          <WorkspaceSearchPanel workspaceId={shown.id} openTopicId={null} onSelect={chooseHit} onClose={closePanel} isRail={false} inputRef={searchInputRef} />
        </div>
      ) : (
        <TopicList
          workspaceId={shown.id}
          pages={pages}
          variant="screen"
          selectedTopicId={null}
          canCreate={can(role, 'create-topic')}
          canPin={can(role, 'pin-topic')}
          ownUserId={userId}
          nameOf={nameOf}
          onOpen={open}
        />
      )}
      {shownPanel === 'members' ? <MembersDialog workspaceId={shown.id} workspaceRole={role} onClose={closePanel} /> : null}
      {shownPanel === 'integrations' ? <IntegrationsDialog workspaceId={shown.id} onClose={closePanel} /> : null}
      {createDialog.element}
    </section>
  );
}
