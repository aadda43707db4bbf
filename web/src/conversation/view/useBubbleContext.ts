// The one BubbleContext of the open conversation. Its handlers read the latest values through a
// ref, so the context stays the same object while the rows change and memoised rows hold.
import { useMemo, useRef } from 'react';
import { envelope_list_preview, envelope_preview_text, parse_envelope, useChatDispatch, type ChatServices, type LocalMessageRow } from '../core';
import type { BubbleContext, BubbleHandlers, RemoteAuthor } from '../display/bubbleTypes';
import type { MentionContext } from '../display/textSegments';

export type BubbleContextInputs = {
  kind: BubbleContext['kind'];
  ownUserId: string;
  ownName: string;
  peerName: string;
  vaultId: string | null;
  showsReadReceipts: boolean;
  isNarrow: boolean;
  areActionsAllowed: boolean;
  areLinkPreviewsOff: boolean;
  /** Topics: the members whose "@name" the text marks. */
  mentions: MentionContext | null;
  services: Partial<ChatServices>;
  onJumpTo: (messageId: string) => void;
  onOpenProfile?: (userId: string) => void;
  onForward?: (row: LocalMessageRow) => void;
  onTogglePin?: (row: LocalMessageRow, isPinned: boolean) => void;
  /** Topics: "В задачу". */
  onToTask?: (row: LocalMessageRow) => void;
  /** Topics: the names and pictures of other authors. */
  resolveAuthor?: (userId: string) => RemoteAuthor | null;
  closeMenu: () => void;
};

function edit_body(row: LocalMessageRow): string {
  const env = parse_envelope(row.plaintext);
  return env?.content_type === 'text' ? env.body : envelope_preview_text(row.plaintext);
}

export function useBubbleContext(inputs: BubbleContextInputs): BubbleContext {
  const dispatch = useChatDispatch();
  const latest = useRef(inputs);
  latest.current = inputs;

  const handlers = useMemo<BubbleHandlers>(() => {
    const run = (work: (current: BubbleContextInputs) => unknown) => void work(latest.current);
    return {
      onReply: (row) => {
        dispatch({ type: 'set-chat-edit-draft', draft: null });
        dispatch({ type: 'set-chat-reply-to', draft: { messageId: row.id, from_id: row.from_id, previewText: envelope_list_preview(row.plaintext) } });
      },
      onToggleReaction: (row, emoji, isActive) => run((c) => c.services.toggleReaction?.(row, emoji, isActive)),
      onJumpTo: (messageId) => latest.current.onJumpTo(messageId),
      onEdit: (row) => {
        const body = edit_body(row);
        dispatch({ type: 'set-chat-reply-to', draft: null });
        dispatch({ type: 'set-chat-edit-draft', draft: { messageId: row.id, from_id: row.from_id, previewText: envelope_list_preview(row.plaintext), originalText: body } });
        dispatch({ type: 'set-chat-input', value: body });
        latest.current.closeMenu();
      },
      onDelete: (row) => run((c) => c.services.deleteMessage?.(row)),
      onRetry: (row) => run((c) => c.services.retryFailedOutboxSend?.(row.id)),
      onOpenProfile: (userId) => latest.current.onOpenProfile?.(userId),
      onForward: (row) => latest.current.onForward?.(row),
      onTogglePin: (row, isPinned) => latest.current.onTogglePin?.(row, isPinned),
      onToTask: (row) => latest.current.onToTask?.(row),
    };
  }, [dispatch]);

  const { kind, ownUserId, ownName, peerName, vaultId, showsReadReceipts, isNarrow, areActionsAllowed, areLinkPreviewsOff, mentions, onForward, onTogglePin, onToTask, onOpenProfile, resolveAuthor } = inputs;
  const hasForward = !!onForward;
  const hasPin = !!onTogglePin;
  const hasProfile = !!onOpenProfile;
  const hasToTask = !!onToTask;
  return useMemo<BubbleContext>(
    () => ({
      ownUserId,
      ownName,
      peerName,
      kind,
      vaultId,
      showsReadReceipts,
      isNarrow,
      areActionsAllowed,
      mentions,
      resolveAuthor,
      areLinkPreviewsOff,
      isLowBandwidth: false,
      // Absent handlers hide their actions in the bubble's menu.
      handlers: {
        ...handlers,
        onForward: hasForward ? handlers.onForward : undefined,
        onTogglePin: hasPin ? handlers.onTogglePin : undefined,
        onOpenProfile: hasProfile ? handlers.onOpenProfile : undefined,
        onToTask: hasToTask ? handlers.onToTask : undefined,
      },
    }),
    [ownUserId, ownName, peerName, kind, vaultId, showsReadReceipts, isNarrow, areActionsAllowed, areLinkPreviewsOff, mentions, handlers, hasForward, hasPin, hasProfile, hasToTask, resolveAuthor],
  );
}
