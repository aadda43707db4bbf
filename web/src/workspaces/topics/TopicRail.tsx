// The topics of the workspace chosen in the sidebar, beside the conversation on a wide window.
// Choosing a chat topic opens it in the conversation view.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useChatDispatch, useChatSelector } from '../../messaging';
import { useAuth } from '../../session/auth';
import { PaneResizeHandle, type ShellSlotProps, type SidebarWorkspace, useFeaturePorts } from '../../shell';
import { DropdownMenu, type DropdownMenuItem } from '../../ui';
import { useWorkspaceAvatarPicker } from '../avatar/useWorkspaceAvatarPicker';
import type { Topic } from '../records';
import { topic_selection } from './topicSelection';
import { can } from '../roles';
import { member_count_label } from '../members/memberCount';
import { MembersDialog } from '../members/MembersDialog';
import { IntegrationsDialog } from '../commerce/integrations';
import { useWorkspaceMembers } from '../members/useWorkspaceMembers';
import { WorkspaceAvatar } from '../sidebar/WorkspaceAvatar';
import { read_last_topic } from '../lastTopic';
import { useTopicPages } from '../useTopicPages';
import { automatic_topic } from './automaticTopic';
import { useCreateTopicDialog } from './dialogs/useCreateTopicDialog';
import { COMPACT_RAIL_BELOW_PX } from './compactRow';
import { TopicList } from './TopicList';
import { topic_rail_menu, type TopicRailAction } from './topicsScreenMenu';
import { useWorkspaceActions } from './useWorkspaceActions';
import { useMemberNames } from './useMemberNames';

/** What the rail shows over or in place of its list; it belongs to one workspace. */
type RailPanel = 'search' | 'members' | 'integrations';

// The workspace's own actions, offered by role; the menu is left out when none is allowed.
type MenuProps = {
  workspace: SidebarWorkspace;
  userId: string | null;
  navigate: ShellSlotProps['navigate'];
  onCreateTopic: () => void;
  onOpen: (panel: RailPanel) => void;
  onGone: () => void;
};

function WorkspaceMenu({ workspace, userId, navigate, onCreateTopic, onOpen, onGone }: MenuProps) {
  const picker = useWorkspaceAvatarPicker(workspace.id, (change) => navigate({ type: 'set-workspace-avatar', workspaceId: workspace.id, ...change }));
  const onRenamed = useCallback((name: string) => navigate({ type: 'rename-sidebar-workspace', name }), [navigate]);
  const actions = useWorkspaceActions(workspace, userId, { onRenamed, onGone });
  const run: Record<TopicRailAction, () => void> = {
    'create-topic': onCreateTopic,
    search: () => onOpen('search'),
    members: () => onOpen('members'),
    integrations: () => onOpen('integrations'),
    'change-avatar': picker.pick,
    'rename-workspace': actions.rename,
    'delete-workspace': actions.remove,
    'leave-workspace': actions.leave,
  };
  const items: DropdownMenuItem[] = topic_rail_menu(workspace.role).map((entry) => ({
    ...entry,
    onSelect: run[entry.id],
    disabled: entry.id === 'change-avatar' ? picker.isBusy : undefined,
  }));
  if (items.length === 0) return null;
  return (
    <span className="topic-rail__menu">
      <DropdownMenu title="Меню пространства" items={items} />
      {picker.element}
    </span>
  );
}

export function TopicRail({ view, widths, navigate }: ShellSlotProps) {
  const workspace = view.sidebarWorkspace;
  const workspaceId = workspace?.id ?? null;
  const userId = useAuth().identityRow?.userId ?? null;
  const selection = useChatSelector((state) => state.selectedConversation);
  const dispatch = useChatDispatch();
  const { WorkspaceSearchPanel, requestSearchJump } = useFeaturePorts();
  const selectedTopicId = selection?.kind === 'workspace-topic' && selection.workspaceId === workspaceId ? selection.topicId : null;
  const pages = useTopicPages(workspaceId, selectedTopicId);
  const members = useWorkspaceMembers(workspaceId);
  const nameOf = useMemberNames(members);
  // Kept with the workspace it was opened for, so another workspace shows its list again.
  const [panel, setPanel] = useState<{ workspaceId: string; kind: RailPanel } | null>(null);
  const shownPanel = panel && panel.workspaceId === workspaceId ? panel.kind : null;
  const { widenTopicRailForSearch } = widths;
  const openPanel = useCallback(
    (kind: RailPanel) => {
      if (!workspaceId) return;
      // A compact rail is too narrow for the search's input and hits.
      if (kind === 'search') widenTopicRailForSearch();
      setPanel({ workspaceId, kind });
    },
    [workspaceId, widenTopicRailForSearch],
  );
  const closePanel = useCallback(() => setPanel(null), []);
  const searchInputRef = useRef<HTMLInputElement>(null);
  const chooseHit = useCallback(
    (hit: { topicId: string; messageId: string }) => {
      if (!workspaceId) return;
      requestSearchJump(workspaceId, hit.topicId, hit.messageId);
      dispatch({ type: 'set-selected-conversation', conversation: { kind: 'workspace-topic', workspaceId, topicId: hit.topicId } });
    },
    [dispatch, workspaceId, requestSearchJump],
  );
  const open = useCallback(
    (topic: Topic) => {
      if (workspaceId) dispatch({ type: 'set-selected-conversation', conversation: topic_selection(workspaceId, topic) });
    },
    [dispatch, workspaceId],
  );
  const createDialog = useCreateTopicDialog(workspaceId, pages.addTopic, open);
  // A workspace deleted or left takes its open topic and the rail with it.
  const leaveWorkspace = useCallback(() => {
    if (selectedTopicId) dispatch({ type: 'set-selected-conversation', conversation: null });
    navigate({ type: 'choose-direct-chat' });
  }, [dispatch, navigate, selectedTopicId]);
  // Coming to a workspace on a wide window opens a topic at once: the one last opened there.
  // Not behind settings or another screen: the topic would be chosen where nobody sees it.
  const isPaneFree = !view.settingsOpen && !view.contentScreen;
  const autoTopicId = workspaceId && isPaneFree ? automatic_topic(pages, selectedTopicId, read_last_topic(workspaceId)) : null;
  const autoTopic = autoTopicId ? pages.topics.find((topic) => topic.id === autoTopicId) : undefined;
  useEffect(() => {
    if (workspaceId && autoTopic) dispatch({ type: 'set-selected-conversation', conversation: topic_selection(workspaceId, autoTopic) });
  }, [dispatch, workspaceId, autoTopic]);
  if (!workspace) return null;
  const isCompact = widths.topicRailWidth < COMPACT_RAIL_BELOW_PX;
  return (
    <nav className={isCompact ? 'topic-rail topic-rail--compact' : 'topic-rail'} style={{ width: widths.topicRailWidth }} aria-label="Темы">
      <div className="topic-rail__scroll">
        <div className="topic-rail__title" title={workspace.name} dir="auto">
          <WorkspaceAvatar workspace={workspace} size="small" />
          <span className="topic-rail__name">{workspace.name}</span>
          <WorkspaceMenu key={workspace.id} workspace={workspace} userId={userId} navigate={navigate} onCreateTopic={createDialog.open} onOpen={openPanel} onGone={leaveWorkspace} />
        </div>
        <div className="topic-rail__section">
          <span>ВСЕ ПОДПРОСТРАНСТВА</span>
          <span className="topic-rail__count">{members ? member_count_label(members.length) : '…'}</span>
        </div>
        {shownPanel === 'search' ? (
          <div className="topic-rail__search">
            <WorkspaceSearchPanel workspaceId={workspace.id} openTopicId={null} onSelect={chooseHit} onClose={closePanel} isRail={false} inputRef={searchInputRef} />
          </div>
        ) : (
          <TopicList
            workspaceId={workspace.id}
            pages={pages}
            variant="rail"
            selectedTopicId={selectedTopicId}
            canCreate={can(workspace.role, 'create-topic')}
            canPin={can(workspace.role, 'pin-topic')}
            ownUserId={userId}
            nameOf={nameOf}
            onOpen={open}
            isCompact={isCompact}
          />
        )}
      </div>
      <PaneResizeHandle
        className="topic-rail__resize-handle"
        label="Изменить ширину колонки подпространств"
        width={widths.topicRailWidth}
        onResize={widths.setTopicRailWidth}
      />
      {shownPanel === 'members' ? <MembersDialog workspaceId={workspace.id} workspaceRole={workspace.role} onClose={closePanel} /> : null}
      {shownPanel === 'integrations' ? <IntegrationsDialog workspaceId={workspace.id} onClose={closePanel} /> : null}
      {createDialog.element}
    </nav>
  );
}
