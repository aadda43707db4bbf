// One open conversation: its header, banners, message list, composer and, on a wide pane, the
// right rail. The view mounts it anew for every conversation, so every panel, menu and draft
// starts afresh.
import { Suspense, useCallback, useMemo, useRef, useState } from 'react';
import { choose_capabilities, conversation_key_of, is_ai_bot, useChat, useChatDispatch, useFeaturePorts, NEWS_CHANNEL_USER_ID, type ConversationKey, type ConversationRef } from '../core';
import { MessageComposer } from '../composer/MessageComposer';
import { ChatFilesPanel } from '../rail/ChatFilesPanel';
import { RightRail } from '../rail/RightRail';
import { useRailLayout } from '../rail/useRailLayout';
import { useConversationScroll } from '../scroll/useConversationScroll';
import { open_forward_dialog } from '../forward/forwardDraft';
import { PinnedMessagesPanel } from '../search/PinnedMessagesPanel';
import type { WorkspaceSearchSelection } from '../search/workspaceSearch';
import { useConversationSources } from '../sources';
import { ConversationBanners, PinToast } from './ConversationBanners';
import { ConversationHeader } from './ConversationHeader';
import { ConversationProfile } from './ConversationProfile';
import { ConversationSearch } from './ConversationSearch';
import { HeaderDialogs } from './HeaderDialogs';
import { empty_state_text, READ_ONLY_TEXT } from './emptyStates';
import { topic_header, vault_header } from './headerFacts';
import { list_placeholder } from './listPlaceholder';
import { MessageList } from './MessageList';
import { PinnedBar } from './PinnedBar';
import { useSendQueue } from './sendQueue';
import { task_prompt } from './taskPrompt';
import { useBubbleContext } from './useBubbleContext';
import { useComposerProps } from './useComposerProps';
import { useConversationRows } from './useConversationRows';
import { useFileDrop } from './useFileDrop';
import { useHeaderMenu } from './useHeaderMenu';
import { useHeaderPeer } from './useHeaderPeer';
import { useInitialJump, useMessageJumps } from './useMessageJumps';
import { useOlderPageInBackground } from './olderPageInBackground';
import { useMessagePins } from './useMessagePins';
import { usePinnedBar } from './usePinnedBar';
import { useProfileDialog } from './useProfileDialog';
import { useRowPermissions } from './useRowPermissions';
import { useSidePanels } from './useSidePanels';
import { mention_context, mention_members } from './topicMentions';
import { useTopicView } from './useTopicView';
import '../styles/chatShell.css';

type Props = {
  selection: Extract<ConversationRef, { kind: 'dm' | 'vault' | 'workspace-topic' }>;
  isNarrow: boolean;
  onBack: () => void;
  onLeave: () => void;
  onTopicGone: (reason: 'deleted' | 'left') => void;
  /** A message to jump to once the conversation opens. */
  initialJumpId: string | null;
  onOtherTopicHit: (workspaceId: string, hit: WorkspaceSearchSelection) => void;
  /** The jump is under way: coming back to this conversation later must not repeat it. */
  onInitialJumpTaken: () => void;
};

export function OpenConversation({ selection, isNarrow, onBack, onLeave, onTopicGone, initialJumpId, onOtherTopicHit, onInitialJumpTaken }: Props) {
  const chat = useChat();
  const { chatState } = chat;
  const dispatch = useChatDispatch();
  const sources = useConversationSources();
  const ownUserId = sources.session.userId;
  const ownName = sources.session.username;
  const key = conversation_key_of(selection)!;
  const capabilities = choose_capabilities(selection);
  const peerId = selection.kind === 'dm' ? selection.peerId : null;
  const isBot = is_ai_bot(peerId);
  const header = useHeaderPeer(peerId, sources.contacts);
  const vault = selection.kind === 'vault' ? vault_header(sources.vaults?.vaultOf(selection.vaultId) ?? null) : null;
  const topicRef = selection.kind === 'workspace-topic' ? selection : null;
  const topicView = useTopicView(topicRef, sources);
  const topicInfo = topicView.info;
  const mentionMembers = useMemo(() => mention_members(topicInfo), [topicInfo]);
  const mentions = useMemo(() => mention_context(topicInfo, ownUserId || null), [topicInfo, ownUserId]);

  const { rows: messages, isDrawingOlder } = useOlderPageInBackground(chatState.messages);
  const rows = useConversationRows(messages, ownUserId, topicRef ? chatState.workspaceReactionsByMessageId : null);
  const { rowsById } = rows;

  const viewRef = useRef<HTMLDivElement | null>(null);
  const [openMenuId, setOpenMenuId] = useState<string | null>(null);
  const jumps = useMessageJumps(initialJumpId);
  const { jumpTo } = jumps;
  const profile = useProfileDialog({ ownUserId, contacts: sources.contacts.contacts, members: topicInfo?.members ?? [], peerId, header });
  const rail = useRailLayout(isNarrow);
  const panels = useSidePanels(rail.isRailShown);
  const measureMain = rail.mainRef;
  // Stable, so the column is not detached and measured anew with every render.
  const attachMain = useCallback(
    (element: HTMLDivElement | null) => {
      viewRef.current = element;
      measureMain(element);
    },
    [measureMain],
  );
  const isLoadingOlder = (chat.loadingOlder ?? false) || isDrawingOlder;

  const scroll = useConversationScroll({
    scrollId: key,
    visibleIds: rows.visibleIds,
    ownUserId,
    authorOf: rows.authorOf,
    hasMoreOlder: chatState.chatHasMoreOlder,
    isLoadingOlder,
    loadOlder: () => chat.loadOlderChatMessages?.(),
    replyDraftId: chatState.chatReplyTo?.messageId ?? null,
    isNarrow,
    requestedJumpId: null,
    pinnedJump: jumps.pinnedJump,
    setPinnedJump: jumps.setPinnedJump,
    openMenuId,
    setOpenMenuId,
    viewRef,
  });

  const resolveAuthor = topicView.resolveAuthor;
  const authorNameOf = useCallback(
    (row: (typeof messages)[number]) => {
      if (row.from_id === ownUserId) return ownName || null;
      if (topicRef) return resolveAuthor(row.from_id)?.name ?? null;
      return header.username || null;
    },
    [ownUserId, ownName, topicRef, resolveAuthor, header.username],
  );
  const messagePins = useMessagePins({ selection, ownUserId, pins: chatState.pinnedMessages, authorNameOf });
  const pinnedBar = usePinnedBar({
    pins: chatState.pinnedMessages,
    messages,
    rowsById,
    isShown: !!topicRef && capabilities.supportsMessageActions && !rail.isRailShown,
    onJump: jumps.jumpKeepingMark,
  });
  useInitialJump(initialJumpId, onInitialJumpTaken, jumpTo);
  const closeMenu = useCallback(() => setOpenMenuId(null), []);
  const notifyMessagesChanged = useCallback((changed: ConversationKey) => chat.notifyMessagesChanged?.(changed), [chat]);
  // The bubble's menu closes as the action starts; a failed send reports on the error line.
  const sendToTask = (topic: NonNullable<typeof topicRef>, row: (typeof messages)[number]) => {
    const prompt = task_prompt(row, authorNameOf(row) ?? `${row.from_id.slice(0, 8)}…`);
    chat.sendWorkspaceTextMessage?.(topic.workspaceId, topic.topicId, prompt, row.id).catch((error: unknown) =>
      dispatch({ type: 'set-error', error: error instanceof Error ? error.message : String(error) }),
    );
  };
  const context = useBubbleContext({
    kind: selection.kind === 'vault' ? 'vault' : selection.kind === 'workspace-topic' ? 'topic' : 'dm',
    ownUserId,
    ownName,
    peerName: header.displayName,
    vaultId: selection.kind === 'vault' ? selection.vaultId : null,
    showsReadReceipts: capabilities.supportsReadReceipts,
    isNarrow,
    areActionsAllowed: capabilities.supportsMessageActions,
    areLinkPreviewsOff: !sources.session.isOnline,
    mentions,
    services: chat,
    onJumpTo: scroll.scrollToMessage,
    onOpenProfile: isBot ? undefined : peerId ? profile.open : topicRef ? profile.openAuthorProfile : undefined,
    resolveAuthor: topicRef ? topicView.resolveAuthor : undefined,
    onForward: (row) => open_forward_dialog(row, selection),
    onTogglePin: capabilities.supportsMessageActions ? messagePins.togglePin : undefined,
    onToTask: topicRef && capabilities.supportsMessageActions ? (row) => sendToTask(topicRef, row) : undefined,
    closeMenu,
  });
  const permissionsOf = useRowPermissions({
    kind: context.kind,
    ownUserId,
    topicRights: topicView.rights,
    areActionsAllowed: capabilities.supportsMessageActions,
    pinnedIds: messagePins.pinnedIds,
  });

  const composer = useComposerProps({
    chat: chatState,
    conversationKey: key,
    services: chat,
    rowsById,
    ownUserId,
    ownName,
    peerLabel: topicRef ? `@${topicView.resolveAuthor(chatState.chatReplyTo?.from_id ?? '')?.name ?? '…'}` : header.label,
    supportsAttachments: capabilities.supportsComposerAttachments,
    isNarrow,
    sendsTyping: selection.kind === 'dm' && !isBot && peerId !== NEWS_CHANNEL_USER_ID,
    session: sources.session,
    mentionMembers,
    onActivity: selection.kind === 'vault' ? sources.vaults.touchActivity : undefined,
  });
  // The slash commands a topic's composer offers, by the topic's flags and the user's role.
  const slashHints = useFeaturePorts().useTopicSlashHints(topicRef, topicInfo?.role ?? null, {
    text: chatState.chatInput,
    isEditing: chatState.chatEditDraft !== null,
    hasAttachment: chatState.chatAttachmentDraft !== null,
  });
  const composerSettings = useMemo(() => ({ ...composer.settings, slashHints }), [composer.settings, slashHints]);
  const queue = useSendQueue(key, messages);
  const drop = useFileDrop(capabilities.supportsComposerAttachments && !isNarrow, chatState.chatUpload !== null, chat);
  const menu = useHeaderMenu({
    selection,
    header,
    sources,
    topicView,
    isNarrow,
    hasPinnedBar: pinnedBar !== null,
    onSearch: panels.openSearch,
    onPinnedList: panels.togglePinnedList,
    onRemoved: onLeave,
    onTopicGone,
    notifyMessagesChanged,
  });
  const searchPanel = (isRail: boolean) => (
    <ConversationSearch
      topic={topicRef}
      conversationKey={key}
      isVault={selection.kind === 'vault'}
      peerLabel={header.displayName}
      ownUserId={ownUserId}
      authorName={(userId) => topicView.resolveAuthor(userId)?.name ?? null}
      onJump={jumpTo}
      onOtherTopicHit={onOtherTopicHit}
      onClose={panels.close}
      isRail={isRail}
      inputRef={panels.searchInputRef}
    />
  );
  const pinnedPanel = (isRail: boolean) => (
    <PinnedMessagesPanel pins={chatState.pinnedMessages} rowsById={rowsById} onSelect={jumpTo} onClose={panels.close} isRail={isRail} />
  );
  const emptyText = empty_state_text({
    kind: selection.kind,
    isE2E: capabilities.isE2E && !isBot,
    loadedCount: messages.length,
    visibleCount: rows.visible.length,
    peerLabel: header.label,
  });
  const placeholder = list_placeholder(chatState.conversationLoading && messages.length === 0, emptyText);

  return (
    <div className="chat-shell" ref={rail.wrapperRef}>
      <div
        ref={attachMain}
        className={drop.isDragOver ? 'chat-shell__main chat-shell__main--drag-over' : 'chat-shell__main'}
        {...drop.handlers}
      >
        <ConversationHeader
          isNarrow={isNarrow}
          peer={peerId ? header : null}
          vault={vault}
          topic={topicRef ? topic_header(topicInfo) : null}
          menuItems={menu.items}
          pinnedCount={chatState.pinnedMessages.length}
          onBack={onBack}
          onOpenProfile={peerId && !isBot ? () => profile.open(peerId) : undefined}
          onPinnedButton={capabilities.supportsMessageActions && !pinnedBar ? panels.onPinnedButton : undefined}
          onSearchButton={panels.onSearchButton}
        />
        {panels.overlay === 'search' && !topicRef ? searchPanel(false) : null}
        <ConversationBanners
          showsE2E={capabilities.isE2E && !isBot}
          queue={queue}
          onRetryAll={() => void chat.retryAllFailedOutboxSends?.()}
        />
        {pinnedBar ? <PinnedBar preview={pinnedBar.preview} onTap={pinnedBar.tap} /> : null}
        {panels.overlay === 'search' && topicRef ? searchPanel(false) : null}
        {panels.overlay === 'pinned' ? pinnedPanel(false) : null}
        <PinToast text={messagePins.toast} />
        <MessageList
          rows={rows.visible}
          rowsById={rowsById}
          reactions={rows.reactions}
          context={context}
          permissionsOf={permissionsOf}
          isCompact={rail.areRowsCompact}
          scroll={scroll}
          openMenuId={openMenuId}
          onMenuToggle={setOpenMenuId}
          placeholder={placeholder}
          isLoadingOlder={isLoadingOlder}
          hasMoreOlder={chatState.chatHasMoreOlder}
        />
        {capabilities.supportsComposer ? (
          <MessageComposer state={composer.state} settings={composerSettings} actions={composer.actions} />
        ) : (
          <div className="chat-shell__read-only">{READ_ONLY_TEXT}</div>
        )}
      </div>
      {rail.isRailShown ? (
        <RightRail width={rail.railWidth} onWidthChange={rail.setRailWidth} onWidthCommit={rail.commitRailWidth}>
          {capabilities.supportsMessageActions ? <div ref={panels.railPinnedRef}>{pinnedPanel(true)}</div> : null}
          <ChatFilesPanel rows={messages} onSelect={jumpTo} />
          {searchPanel(true)}
        </RightRail>
      ) : null}
      <HeaderDialogs
        shown={menu.dialog}
        onClose={menu.closeDialog}
        topic={topicRef}
        info={topicInfo}
        actions={sources.topicActions}
        onInfoChange={topicView.patchInfo}
        vaultId={selection.kind === 'vault' ? selection.vaultId : null}
        vaults={sources.vaults}
        TopicPrivacyDialog={sources.TopicPrivacyDialog}
      />
      {menu.isMembersOpen && topicRef ? (
        // Its module loads the first time it opens.
        <Suspense fallback={null}>
          <sources.MembersDialog workspaceId={topicRef.workspaceId} workspaceRole={topicInfo?.role ?? null} onClose={menu.closeMembers} />
        </Suspense>
      ) : null}
      {profile.peer ? (
        <ConversationProfile
          peer={profile.peer}
          contacts={sources.contacts}
          chatPeerId={peerId}
          onClose={profile.close}
          onChatContactRemoved={onLeave}
          notifyMessagesChanged={notifyMessagesChanged}
        />
      ) : null}
    </div>
  );
}
