import type { AvatarPick, LocalMessageRow, ReactionSummary } from '../core';
import type { UpscaleHook } from '../cards/UpscaleDialog';
import type { MentionContext } from './textSegments';

/** What the view does for a bubble; absent handlers hide their actions. */
export type BubbleHandlers = {
  onReply(row: LocalMessageRow): void;
  onToggleReaction(row: LocalMessageRow, emoji: string, isActive: boolean): void;
  onJumpTo(messageId: string): void;
  onForward?: (row: LocalMessageRow) => void;
  onToTask?: (row: LocalMessageRow) => void;
  onTogglePin?: (row: LocalMessageRow, isPinned: boolean) => void;
  onEdit?: (row: LocalMessageRow) => void;
  onDelete?: (row: LocalMessageRow) => void;
  onRetry?: (row: LocalMessageRow) => void;
  onOpenProfile?: (userId: string) => void;
};

export type RemoteAuthor = { name: string; avatar: AvatarPick | null; role: string | null };

/** The same for every bubble of one conversation: the view builds it once and keeps it stable. */
export type BubbleContext = {
  ownUserId: string;
  ownName: string;
  peerName: string;
  kind: 'dm' | 'vault' | 'topic';
  /** For legacy attachments in a vault. */
  vaultId: string | null;
  showsReadReceipts: boolean;
  isNarrow: boolean;
  areActionsAllowed: boolean;
  mentions: MentionContext | null;
  resolveAuthor?: (userId: string) => RemoteAuthor | null;
  /** Socket offline or no session token: no previews. */
  areLinkPreviewsOff: boolean;
  isLowBandwidth: boolean;
  handlers: BubbleHandlers;
};

export type BubbleAi = {
  /** An AI bot's reply in its chat or a topic. */
  isBotReply: boolean;
  isLatest?: boolean;
  skipsGlitch?: boolean;
  isStreaming?: boolean;
  isPlaceholder?: boolean;
  phase?: 'waiting' | 'streaming';
  isThinkingTier?: boolean;
  contextLine?: string | null;
  progressLog?: ReadonlyArray<{ id: string; label: string; urls?: string[] }>;
  elapsedSeconds?: number | null;
  /** Set while the reply is being generated as a picture. */
  imageAspectRatio?: string | null;
  upscale?: UpscaleHook | null;
};

export type BubbleAuthorView = { showsName: boolean; showsAvatar: boolean; reservesRail: boolean };

export type BubbleMessage = {
  row: LocalMessageRow;
  /** The text to render: the row's own, or the streamed text. */
  text: string;
  /** Absent: replies to nothing; null: replies to a message that is not loaded. */
  replyParent?: LocalMessageRow | null;
  reactions?: readonly ReactionSummary[];
  isHighlighted?: boolean;
  isPinned?: boolean;
  canPin?: boolean;
  canForward?: boolean;
  canEdit?: boolean;
  canDelete?: boolean;
};
