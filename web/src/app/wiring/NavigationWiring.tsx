// The shell's navigation joined to the chat state and the workspaces: history entries of the
// narrow layout, the way back from them, deep links, the conversation of a clicked notification,
// link capture, the edge swipe, pull to reload and the keyboard inset. Draws nothing.
import { useCallback, useEffect, useMemo, useRef } from 'react';
import { MAIN_AI_BOT_USER_ID, select_selected_conversation, useChatDispatch, useChatSelector, type ConversationRef } from '../../messaging';
import { on_notification_opened } from '../../realtime';
import { useAuth } from '../../session/auth';
import {
  is_ios_like,
  is_native_shell,
  navigation_mode,
  set_pending_entity,
  useDeepLinks,
  useEdgeSwipeBack,
  useKeyboardInset,
  useMobileHistory,
  usePullToRefresh,
  type DeepLinkActions,
  type NavigationActions,
  type ShellSlotProps,
} from '../../shell';
import { apply_workspace_link } from './workspaceLinks';
import { nav_target_of, view_step_for } from './navigationTargets';

const scroll_root = () => document.querySelector('.sidebar-inner--scroll-root');

type Props = Pick<ShellSlotProps, 'isNarrow' | 'isSignedIn' | 'view' | 'navigate'>;

export function NavigationWiring({ isNarrow, isSignedIn, view, navigate }: Props) {
  const selection = useChatSelector(select_selected_conversation);
  const chatDispatch = useChatDispatch();
  const { identityRow } = useAuth();
  const viewRef = useRef(view);
  viewRef.current = view;

  const select = useCallback(
    (conversation: ConversationRef | null) => chatDispatch({ type: 'set-selected-conversation', conversation }),
    [chatDispatch],
  );
  const actions = useMemo<NavigationActions>(() => {
    const run = (entry: Parameters<typeof view_step_for>[0]) => {
      const step = view_step_for(entry, viewRef.current, MAIN_AI_BOT_USER_ID);
      step.shell.forEach(navigate);
      select(step.selection);
    };
    return { listRoot: () => run(null), openSettings: () => run({ kind: 'settings' }), openEntry: run };
  }, [navigate, select]);

  const target = nav_target_of(view, selection);
  useMobileHistory({ isSignedIn, isNarrow, target, settingsOpen: view.settingsOpen, actions, aiBotUserId: MAIN_AI_BOT_USER_ID });

  const deepLinkActions = useMemo<DeepLinkActions>(
    () => ({
      openDirectChat: (peerId) => actions.openEntry({ kind: 'chat', peerId }),
      applyWorkspaceLink: (link, signal, removeFromAddress) =>
        apply_workspace_link(link, signal, {
          openTopic: (workspace, topic) => {
            navigate({ type: 'choose-workspace', workspace, isNarrow: false });
            removeFromAddress();
            navigate({ type: 'close-settings' });
            navigate({ type: 'leave-workspace-topics' });
            // The page or card opens once its library or board has loaded.
            set_pending_entity(link);
            select({ kind: 'workspace-topic', workspaceId: workspace.id, topicId: topic.id, topicType: topic.topic_type });
          },
        }),
    }),
    [actions, navigate, select],
  );
  useDeepLinks({ isSignedIn: isSignedIn && identityRow !== null, aiBotUserId: MAIN_AI_BOT_USER_ID, actions: deepLinkActions });

  useEffect(() => {
    if (!isSignedIn) return undefined;
    return on_notification_opened((target) =>
      actions.openEntry(
        target.kind === 'dm'
          ? { kind: 'chat', peerId: target.peerId }
          : { kind: 'workspaceTopic', workspaceId: target.workspaceId, topicId: target.topicId, labels: {}, docPane: null },
      ),
    );
  }, [isSignedIn, actions]);

  const goBackInHistory = useCallback(() => {
    if (navigation_mode(true, window.history.state) === 'history') window.history.back();
  }, []);
  useEdgeSwipeBack(isSignedIn && isNarrow && is_ios_like(), goBackInHistory);

  const isListRoot = !view.settingsOpen && !view.workspaceTopicsView && !view.contentScreen && selection === null;
  usePullToRefresh(isSignedIn && isListRoot && (is_native_shell() || isNarrow), scroll_root);
  useKeyboardInset();
  return null;
}
