// The chat pane: whichever conversation the chat state has selected, with its header, banners,
// message list, composer and, on a wide pane, the right rail. Everything below is keyed by the
// conversation, so a change of conversation starts every panel, menu and draft afresh.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import {
  choose_capabilities,
  conversation_key_of,
  is_ai_bot,
  useChat,
  useChatDispatch,
  useChatSelector,
  useNavigationBack,
  select_selected_conversation,
  NEWS_CHANNEL_USER_ID,
  type ConversationKey,
  type ConversationRef,
  type ShellSlotProps,
} from '../core';
import { MessageComposer } from '../composer/MessageComposer';
import { aggregate_reactions } from '../display/reactions';
import { ChatFilesPanel } from '../rail/ChatFilesPanel';
import { RightRail } from '../rail/RightRail';
import { useRailLayout } from '../rail/useRailLayout';
import type { PinnedJump } from '../scroll/scrollModel';
import { useConversationScroll } from '../scroll/useConversationScroll';
import { open_forward_dialog } from '../forward/forwardDraft';
import { DmSearchPanel } from '../search/DmSearchPanel';
import { PinnedMessagesPanel } from '../search/PinnedMessagesPanel';
import { WorkspaceSearchPanel } from '../search/WorkspaceSearchPanel';
import type { WorkspaceSearchSelection } from '../search/workspaceSearch';
import { forget_search_jump, request_search_jump, useSearchJumpRequest } from '../search/searchJumpRequest';
import { useConversationSources, type VaultView } from '../sources';
import { ConversationBanners, PinToast } from './ConversationBanners';
import { ConversationHeader } from './ConversationHeader';
import { ConversationProfile } from './ConversationProfile';
import { profile_peer_of } from './profilePeer';
import { HeaderDialogs, type HeaderDialog } from './HeaderDialogs';
import { empty_state_text, LOADING_TEXT, READ_ONLY_TEXT } from './emptyStates';
import { MessageList } from './MessageList';
import { row_permissions } from './rowPermissions';
import { useBubbleContext } from './useBubbleContext';
import { useComposerProps } from './useComposerProps';
import { useConversationMenu } from './useConversationMenu';
import { useFileDrop } from './useFileDrop';
import { useHeaderPeer } from './useHeaderPeer';
import { useMessagePins } from './useMessagePins';
import { PinnedBar } from './PinnedBar';
import { usePinnedBar } from './usePinnedBar';
import { useSendQueue } from './sendQueue';
import { useTopicMenu } from './useTopicMenu';
import { useTopicView } from './useTopicView';
import { task_prompt } from './taskPrompt';
import './ConversationView.css';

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

/** The vault's name and icon, "…" and the default icon while the vault list does not hold it. */
export function vault_header(vault: VaultView | null): { name: string; iconKey: string } {
  return { name: vault?.name || '…', iconKey: vault?.iconKey ?? 'vault' };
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

type OpenProps = {
  selection: ShownRef;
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

function OpenConversation({ selection, isNarrow, onBack, onLeave, onTopicGone, initialJumpId, onOtherTopicHit, onInitialJumpTaken }: OpenProps) {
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
  const topicHeader = topicRef
    ? {
        name: topicInfo?.topicName ?? '…',
        workspaceName: topicInfo?.workspaceName ?? '',
        iconKey: topicInfo?.iconKey ?? null,
        colorVariant: topicInfo?.colorVariant ?? null,
        isPrivate: topicInfo?.isPrivate === true,
      }
    : null;

  const messages = chatState.messages;
  const topicReactions = chatState.workspaceReactionsByMessageId;
  const { visible, byMessageId } = useMemo(() => {
    const aggregated = aggregate_reactions(messages, ownUserId);
    // In topics the service counts the reactions.
    return topicRef ? { ...aggregated, byMessageId: { ...aggregated.byMessageId, ...topicReactions } } : aggregated;
  }, [messages, ownUserId, topicRef, topicReactions]);
  const rowsById = useMemo(() => new Map(messages.map((row) => [row.id, row])), [messages]);
  const visibleIds = useMemo(() => visible.map((row) => row.id), [visible]);
  const authorOf = useCallback((id: string) => rowsById.get(id)?.from_id ?? null, [rowsById]);

  const viewRef = useRef<HTMLDivElement | null>(null);
  const [openMenuId, setOpenMenuId] = useState<string | null>(null);
  const [pinnedJump, setPinnedJump] = useState<PinnedJump | null>(() => (initialJumpId ? { id: initialJumpId, keepAfterScroll: false, nonce: 1 } : null));
  const mountJumpRef = useRef(initialJumpId);
  const [profileUserId, setProfileUserId] = useState<string | null>(null);
  const [overlay, setOverlay] = useState<'search' | 'pinned' | null>(null);
  const [headerDialog, setHeaderDialog] = useState<HeaderDialog | null>(null);
  const [isMembersOpen, setMembersOpen] = useState(false);
  const searchInputRef = useRef<HTMLInputElement>(null);
  const railPinnedRef = useRef<HTMLDivElement>(null);
  const rail = useRailLayout(isNarrow);
  const measureMain = rail.mainRef;
  // Stable, so the column is not detached and measured anew with every render.
  const attachMain = useCallback(
    (element: HTMLDivElement | null) => {
      viewRef.current = element;
      measureMain(element);
    },
    [measureMain],
  );
  const isLoadingOlder = chat.loadingOlder ?? false;

  const scroll = useConversationScroll({
    scrollId: key,
    visibleIds,
    ownUserId,
    authorOf,
    hasMoreOlder: chatState.chatHasMoreOlder,
    isLoadingOlder,
    loadOlder: () => chat.loadOlderChatMessages?.(),
    replyDraftId: chatState.chatReplyTo?.messageId ?? null,
    isNarrow,
    requestedJumpId: null,
    pinnedJump,
    setPinnedJump,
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

  const jumpTo = useCallback((messageId: string) => setPinnedJump((last) => ({ id: messageId, keepAfterScroll: false, nonce: (last?.nonce ?? 0) + 1 })), []);
  const pinnedBar = usePinnedBar({
    pins: chatState.pinnedMessages,
    messages,
    rowsById,
    isShown: !!topicRef && capabilities.supportsMessageActions && !rail.isRailShown,
    onJump: (messageId) => setPinnedJump((last) => ({ id: messageId, keepAfterScroll: true, nonce: (last?.nonce ?? 0) + 1 })),
  });
  useEffect(() => {
    if (!initialJumpId) return;
    // The first request is taken by the jump state above; a later one is a hit in this same topic.
    if (mountJumpRef.current !== initialJumpId) jumpTo(initialJumpId);
    mountJumpRef.current = null;
    onInitialJumpTaken();
  }, [initialJumpId, onInitialJumpTaken, jumpTo]);
  const closeMenu = useCallback(() => setOpenMenuId(null), []);
  const openAuthorProfile = (userId: string) => {
    if (userId !== ownUserId && profile_peer_of(userId, sources.contacts.contacts, topicInfo?.members ?? [])) setProfileUserId(userId);
  };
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
    services: chat,
    onJumpTo: scroll.scrollToMessage,
    onOpenProfile: isBot ? undefined : peerId ? setProfileUserId : topicRef ? openAuthorProfile : undefined,
    resolveAuthor: topicRef ? topicView.resolveAuthor : undefined,
    onForward: (row) => open_forward_dialog(row, selection),
    onTogglePin: capabilities.supportsMessageActions ? messagePins.togglePin : undefined,
    onToTask: topicRef && capabilities.supportsMessageActions ? (row) => sendToTask(topicRef, row) : undefined,
    closeMenu,
  });
  const memberRole = topicView.role;
  const areActionsAllowed = capabilities.supportsMessageActions;
  const permissionInputs = useMemo(
    () => ({ kind: context.kind, ownUserId, memberRole, areActionsAllowed, canForward: true, pinnedIds: messagePins.pinnedIds }),
    [context.kind, ownUserId, memberRole, areActionsAllowed, messagePins.pinnedIds],
  );
  const permissionsOf = useCallback((row: (typeof messages)[number]) => row_permissions(row, permissionInputs), [permissionInputs]);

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
  });
  const queue = useSendQueue(key, messages);
  const drop = useFileDrop(capabilities.supportsComposerAttachments && !isNarrow, chatState.chatUpload !== null, chat);
  const openSearch = () => {
    if (!rail.isRailShown) {
      setOverlay('search');
      return;
    }
    searchInputRef.current?.scrollIntoView({ block: 'nearest' });
    searchInputRef.current?.focus();
  };
  const onSearchButton = () => (rail.isRailShown ? openSearch() : setOverlay((shown) => (shown === 'search' ? null : 'search')));
  const onPinnedButton = () =>
    rail.isRailShown ? railPinnedRef.current?.scrollIntoView({ block: 'nearest' }) : setOverlay((shown) => (shown === 'pinned' ? null : 'pinned'));
  const closeOverlay = () => setOverlay(null);
  const chatMenuItems = useConversationMenu({
    selection,
    header,
    sources,
    onRemoved: onLeave,
    onSearch: openSearch,
    onVaultIcon: () => setHeaderDialog('vault-icon'),
    notifyMessagesChanged,
  });
  const topicMenuItems = useTopicMenu({
    topic: topicRef,
    info: topicView.info,
    actions: sources.topicActions,
    isNarrow,
    hasPinnedBar: pinnedBar !== null,
    onInfoChange: topicView.patchInfo,
    onPinnedList: () => setOverlay((shown) => (shown === 'pinned' ? null : 'pinned')),
    onSearch: openSearch,
    onIconPicker: () => setHeaderDialog('topic-icon'),
    onPrivacyDialog: () => setHeaderDialog('topic-privacy'),
    onMembers: () => setMembersOpen(true),
    onTopicGone,
  });
  const menuItems = topicRef ? topicMenuItems : chatMenuItems;
  const chooseWorkspaceHit = (hit: WorkspaceSearchSelection) => {
    if (!topicRef) return;
    if (hit.topicId === topicRef.topicId) jumpTo(hit.messageId);
    else onOtherTopicHit(topicRef.workspaceId, hit);
  };
  const searchPanel = (isRail: boolean) =>
    topicRef ? (
      <WorkspaceSearchPanel
        workspaceId={topicRef.workspaceId}
        openTopicId={topicRef.topicId}
        resolveAuthor={(userId) => topicView.resolveAuthor(userId)?.name ?? null}
        onSelect={chooseWorkspaceHit}
        onClose={closeOverlay}
        isRail={isRail}
        inputRef={searchInputRef}
      />
    ) : (
      <DmSearchPanel
        conversationKey={key}
        isVault={selection.kind === 'vault'}
        peerLabel={header.displayName}
        ownUserId={ownUserId}
        onSelect={jumpTo}
        onClose={closeOverlay}
        isRail={isRail}
        inputRef={searchInputRef}
      />
    );
  const pinnedPanel = (isRail: boolean) => (
    <PinnedMessagesPanel pins={chatState.pinnedMessages} rowsById={rowsById} onSelect={jumpTo} onClose={closeOverlay} isRail={isRail} />
  );

  const emptyText = empty_state_text({ kind: selection.kind, isE2E: capabilities.isE2E && !isBot, loadedCount: messages.length, visibleCount: visible.length, peerLabel: header.label });
  const placeholder =
    chatState.conversationLoading && messages.length === 0 ? (
      <div className="chat-shell__skeleton">{LOADING_TEXT}</div>
    ) : emptyText ? (
      <div className="chat-shell__empty-state">{emptyText}</div>
    ) : undefined;

  // A direct chat's peer need not be a contact (a chat opened from a topic author's profile).
  const profilePeer = profileUserId
    ? (profile_peer_of(profileUserId, sources.contacts.contacts, topicInfo?.members ?? []) ??
      (profileUserId === peerId ? { userId: peerId, username: header.username, avatar: header.avatar } : null))
    : null;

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
          topic={topicHeader}
          menuItems={menuItems}
          pinnedCount={chatState.pinnedMessages.length}
          onBack={onBack}
          onOpenProfile={peerId && !isBot ? () => setProfileUserId(peerId) : undefined}
          onPinnedButton={capabilities.supportsMessageActions && !pinnedBar ? onPinnedButton : undefined}
          onSearchButton={onSearchButton}
        />
        {!rail.isRailShown && overlay === 'search' && !topicRef ? searchPanel(false) : null}
        <ConversationBanners
          showsE2E={capabilities.isE2E && !isBot}
          queue={queue}
          onRetryAll={() => void chat.retryAllFailedOutboxSends?.()}
        />
        {pinnedBar ? <PinnedBar preview={pinnedBar.preview} onTap={pinnedBar.tap} /> : null}
        {!rail.isRailShown && overlay === 'search' && topicRef ? searchPanel(false) : null}
        {!rail.isRailShown && overlay === 'pinned' ? pinnedPanel(false) : null}
        <PinToast text={messagePins.toast} />
        <MessageList
          rows={visible}
          rowsById={rowsById}
          reactions={byMessageId}
          context={context}
          permissionsOf={permissionsOf}
          isCompact={rail.areRowsCompact}
          scroll={scroll}
          openMenuId={openMenuId}
          onMenuToggle={setOpenMenuId}
          placeholder={placeholder}
          isLoadingOlder={isLoadingOlder}
        />
        {capabilities.supportsComposer ? (
          <MessageComposer state={composer.state} settings={composer.settings} actions={composer.actions} />
        ) : (
          <div className="chat-shell__read-only">{READ_ONLY_TEXT}</div>
        )}
      </div>
      {rail.isRailShown ? (
        <RightRail width={rail.railWidth} onWidthChange={rail.setRailWidth} onWidthCommit={rail.commitRailWidth}>
          {capabilities.supportsMessageActions ? <div ref={railPinnedRef}>{pinnedPanel(true)}</div> : null}
          <ChatFilesPanel rows={messages} onSelect={jumpTo} />
          {searchPanel(true)}
        </RightRail>
      ) : null}
      <HeaderDialogs
        shown={headerDialog}
        onClose={() => setHeaderDialog(null)}
        topic={topicRef}
        info={topicInfo}
        actions={sources.topicActions}
        onInfoChange={topicView.patchInfo}
        vaultId={selection.kind === 'vault' ? selection.vaultId : null}
        vaults={sources.vaults}
      />
      {isMembersOpen && topicRef && sources.MembersDialog ? (
        <sources.MembersDialog workspaceId={topicRef.workspaceId} workspaceRole={topicView.info?.role ?? null} onClose={() => setMembersOpen(false)} />
      ) : null}
      {profilePeer ? (
        <ConversationProfile
          peer={profilePeer}
          contacts={sources.contacts}
          chatPeerId={peerId}
          onClose={() => setProfileUserId(null)}
          onChatContactRemoved={onLeave}
          notifyMessagesChanged={notifyMessagesChanged}
        />
      ) : null}
    </div>
  );
}
