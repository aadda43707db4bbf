// The chat pane: whichever conversation the chat state has selected, or the hint to choose one.
// Everything below is keyed by the conversation, so a change of conversation starts every panel,
// menu and draft afresh.
import { useCallback } from 'react';
import { useChatDispatch, useChatSelector, useNavigationBack, select_selected_conversation, type ConversationRef, type ShellSlotProps } from '../core';
import type { WorkspaceSearchSelection } from '../search/workspaceSearch';
import { forget_search_jump, request_search_jump, useSearchJumpRequest } from '../search/searchJumpRequest';
import { OpenConversation } from './OpenConversation';
import './ConversationView.css';
import '../styles/chatStyles';

type ShownRef = Extract<ConversationRef, { kind: 'dm' | 'vault' | 'workspace-topic' }>;

/** The key every reset of the view follows: peer id, "vault:" + id, workspace id + ":" + topic id. */
export function conversation_scroll_id(ref: ShownRef): string {
  switch (ref.kind) {
    case 'dm':
      return ref.peerId;
    case 'vault':
      return `vault:${ref.vaultId}`;
    case 'workspace-topic':
      return `${ref.workspaceId}:${ref.topicId}`;
  }
}

export function ConversationView({ isNarrow, navigate, view }: ShellSlotProps) {
  const selection = useChatSelector(select_selected_conversation);
  const dispatch = useChatDispatch();
  const back = useNavigationBack();
  const leave = useCallback(() => {
    dispatch({ type: 'set-selected-conversation', conversation: null });
    navigate({ type: 'choose-direct-chat' });
  }, [dispatch, navigate]);
  // On the narrow layout a topic is left for its workspace's topics screen; the wide layout keeps
  // the workspace's rail beside the emptied pane.
  const topicWorkspace = selection?.kind === 'workspace-topic' && view.sidebarWorkspace?.id === selection.workspaceId ? view.sidebarWorkspace : null;
  const leaveTopic = useCallback(() => {
    dispatch({ type: 'set-selected-conversation', conversation: null });
    if (isNarrow && topicWorkspace) navigate({ type: 'choose-workspace', workspace: topicWorkspace, isNarrow: true });
  }, [dispatch, navigate, isNarrow, topicWorkspace]);
  const onBack = useCallback(() => back(topicWorkspace ? leaveTopic : leave), [back, leave, leaveTopic, topicWorkspace]);
  const onTopicGone = useCallback(
    (reason: 'deleted' | 'left') => (reason === 'deleted' ? back(leaveTopic) : leave()),
    [back, leave, leaveTopic],
  );
  // A search hit in another topic opens that topic, which then jumps to the hit once.
  const searchJump = useSearchJumpRequest();
  const openSearchHit = useCallback(
    (workspaceId: string, hit: WorkspaceSearchSelection) => {
      request_search_jump(workspaceId, hit.topicId, hit.messageId);
      dispatch({ type: 'set-selected-conversation', conversation: { kind: 'workspace-topic', workspaceId, topicId: hit.topicId } });
    },
    [dispatch],
  );
  if (!selection || (selection.kind !== 'dm' && selection.kind !== 'vault' && selection.kind !== 'workspace-topic')) {
    return <div className="chat-shell chat-shell--empty">// выберите контакт</div>;
  }
  const scrollId = conversation_scroll_id(selection);
  return (
    <OpenConversation
      key={scrollId}
      selection={selection}
      isNarrow={isNarrow}
      onBack={onBack}
      onLeave={leave}
      onTopicGone={onTopicGone}
      initialJumpId={searchJump?.scrollId === scrollId ? searchJump.messageId : null}
      onOtherTopicHit={openSearchHit}
      onInitialJumpTaken={forget_search_jump}
    />
  );
}
