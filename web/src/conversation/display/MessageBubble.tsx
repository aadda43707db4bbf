import { memo, useCallback, useEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { get_session_token, haptic_tap, type AvatarPick } from '../core';
import { AvatarImage } from '../../ui';
import { LinkPreviewCard } from '../cards/LinkPreviewCard';
import { AiDistortion } from './ai/AiDistortion';
import { AiParticles } from './ai/AiParticles';
import { ThinkingGlyphs } from './ai/ThinkingGlyphs';
import { useGlitchReveal } from './ai/useGlitchReveal';
import { BubbleActions } from './BubbleActions';
import { BubbleContent } from './BubbleContent';
import { bubble_body, type BubbleBody } from './bubbleContentKind';
import { BubbleMeta } from './BubbleMeta';
import type { BubbleAi, BubbleAuthorView, BubbleContext, BubbleMessage } from './bubbleTypes';
import { first_preview_url, is_download_url } from './linkRules';
import { ReplyQuote } from './ReplyQuote';
import { useSwipeToReply } from './useSwipeToReply';
import './MessageBubble.css';

export type MessageBubbleProps = {
  message: BubbleMessage;
  context: BubbleContext;
  author?: BubbleAuthorView;
  ai?: BubbleAi | null;
  isMenuOpen: boolean;
  /** Shown without the enter animation: older history paged in, which is not arriving now. */
  entersQuietly?: boolean;
  /** Opens this bubble's menu (its id) or closes any (null). */
  onMenuToggle(messageId: string | null): void;
};

const NO_REACTIONS: never[] = [];

function preview_url_of(body: BubbleBody, context: BubbleContext): string | null {
  if (context.areLinkPreviewsOff || !get_session_token()) return null;
  if (body.kind === 'link-only') return body.url;
  const caption = body.kind === 'text' ? body.text : body.kind === 'images' || body.kind === 'files' ? body.caption : null;
  const url = caption ? first_preview_url(caption) : null;
  return url && !is_download_url(url) ? url : null;
}

function class_names(parts: Array<string | false | null | undefined>): string {
  return parts.filter(Boolean).join(' ');
}

/** One message of the conversation: author, reply quote, content, preview, meta row and menu. */
function MessageBubble({ message, context, author, ai, isMenuOpen, entersQuietly = false, onMenuToggle }: MessageBubbleProps) {
  const { row } = message;
  const bubbleRef = useRef<HTMLDivElement>(null);
  const isOwn = row.from_id === context.ownUserId;
  const inTopic = context.kind === 'topic';
  const body = useMemo(() => bubble_body(row, message.text, inTopic), [row, message.text, inTopic]);
  const isSystem = body.kind === 'system';
  const isDeleted = !!row.deleted || body.kind === 'deleted';
  const hasMenu = context.areActionsAllowed && !isDeleted && !isSystem;
  const isAi = !!ai?.isBotReply && !isSystem;
  const isStreaming = isAi && !!ai?.isStreaming;
  const revealFrame = useGlitchReveal(row.id, body.kind === 'text' ? body.text : '', row.created_at, isAi && !!ai?.isLatest && !ai?.skipsGlitch && !isStreaming);
  const [isPreviewEmpty, setPreviewEmpty] = useState(false);
  const handlePreviewEmpty = useCallback(() => setPreviewEmpty(true), []);
  const handleReply = useCallback(() => {
    context.handlers.onReply(row);
    onMenuToggle(null);
  }, [context.handlers, row, onMenuToggle]);
  const swipe = useSwipeToReply(context.isNarrow && hasMenu, isOwn ? 'left' : 'right', handleReply);

  const handleClick = (event: MouseEvent<HTMLDivElement>) => {
    if (swipe.takeEndedSwipe() || !hasMenu) return;
    if ((event.target as HTMLElement).closest('a, button, audio, video, .bubble__actions')) return;
    if (!isMenuOpen) haptic_tap();
    onMenuToggle(isMenuOpen ? null : row.id);
  };

  const distortionId = `bubble-ai-distortion-${row.id.replace(/[^A-Za-z0-9_-]/g, '')}`;
  const isDistorted = isStreaming;
  const className = class_names([
    'bubble',
    isOwn ? 'bubble--me' : 'bubble--them',
    body.kind === 'sticker' && 'bubble--sticker-naked',
    body.kind === 'emoji' && 'bubble--emoji-naked',
    message.isHighlighted && 'bubble--flash',
    author?.showsName && !isOwn && 'bubble--author-context',
    isDeleted && 'bubble--deleted',
    isOwn && row.pending && row.queued && 'bubble--queued',
    isOwn && row.failed && 'bubble--failed',
    context.isNarrow && hasMenu && 'bubble--swipeable',
    swipe.isSwiping && 'bubble--swiping',
    isSystem && 'bubble--system-auto',
    isAi && 'bubble--ai-bot',
    isAi && ai?.isLatest && 'bubble--ai-latest',
    isStreaming && 'bubble--ai-streaming',
    isDistorted && 'bubble--ai-distorted',
    isAi && ai?.isThinkingTier && 'bubble--ai-thinking',
    isStreaming && ai?.phase === 'waiting' && 'bubble--ai-streaming-wait',
    ((isAi && ai?.skipsGlitch) || entersQuietly) && 'bubble--no-enter-animation',
  ]);
  const remote = !isOwn && context.resolveAuthor ? context.resolveAuthor(row.from_id) : null;
  const previewUrl = isDeleted || isSystem ? null : preview_url_of(body, context);
  // A message that is only an address shows it as text whenever no preview stands in for it.
  const shownBody: BubbleBody = body.kind === 'link-only' && (!previewUrl || isPreviewEmpty) ? { kind: 'text', text: body.url } : body;
  useEffect(() => setPreviewEmpty(false), [previewUrl]);
  const showsThinking = isStreaming && body.kind === 'text' && !body.text;
  const showsImageSkeleton = isAi && !!ai?.imageAspectRatio && (isStreaming || ai?.isPlaceholder);

  const bubble = (
    <div
      ref={bubbleRef}
      className={className}
      data-message-id={row.id}
      style={swipe.offset ? { transform: `translateX(${swipe.offset}px)` } : undefined}
      onClick={handleClick}
      {...swipe.handlers}
    >
      {isAi && ai?.isLatest && <AiParticles />}
      {isDistorted && <AiDistortion id={distortionId} isThinkingTier={!!ai?.isThinkingTier} />}
      {swipe.isSwiping && <span className="bubble__swipe-hint">↩ reply</span>}
      {author?.showsName && !isOwn && remote && !isStreaming && (
        <div className="bubble__author" dir="auto">
          @{remote.name}
          {remote.role && <span className="bubble__author-role">{remote.role}</span>}
        </div>
      )}
      {isAi && ai?.contextLine && <div className="bubble__ai-context bubble__ai-status">{ai.contextLine}</div>}
      {isAi && ai?.progressLog && ai.progressLog.length > 0 && <ProgressLog entries={ai.progressLog} />}
      {message.replyParent !== undefined && !isSystem && <ReplyQuote parent={message.replyParent} context={context} />}
      <div className="bubble__content" style={isDistorted ? { filter: `url(#${distortionId})` } : undefined}>
        {showsThinking ? (
          <ThinkingGlyphs isThinkingTier={!!ai?.isThinkingTier} />
        ) : showsImageSkeleton ? (
          <div className="bubble__image-skeleton" style={{ aspectRatio: ai!.imageAspectRatio!.replace(':', ' / ') }} />
        ) : (
          <BubbleContent body={shownBody} row={row} context={context} ai={isAi ? ai : null} revealFrame={revealFrame} />
        )}
      </div>
      {previewUrl && revealFrame === null && !isStreaming && <LinkPreviewCard url={previewUrl} shouldLoadPicture={!context.isLowBandwidth} onNothingToShow={handlePreviewEmpty} />}
      {!isSystem && (
        <BubbleMeta
          row={row}
          context={context}
          reactions={message.reactions ?? NO_REACTIONS}
          isPinned={!!message.isPinned}
          elapsedSeconds={isAi ? ai?.elapsedSeconds : null}
        />
      )}
      {isMenuOpen && hasMenu && <BubbleActions message={message} context={context} isOwn={isOwn} bubbleRef={bubbleRef} onClose={() => onMenuToggle(null)} />}
    </div>
  );

  if (!author?.reservesRail && !remote) return bubble;
  return (
    <div className={isOwn ? 'bubble-row bubble-row--me' : 'bubble-row'}>
      {!isOwn && (
        <div className="bubble-row__rail">
          {author?.showsAvatar && remote && <AuthorAvatar userId={row.from_id} name={remote.name} avatar={remote.avatar} context={context} />}
        </div>
      )}
      {bubble}
    </div>
  );
}

function AuthorAvatar({ userId, name, avatar, context }: { userId: string; name: string; avatar: AvatarPick | null; context: BubbleContext }) {
  const picture = <AvatarImage sources={avatar} name={name} />;
  const open = context.handlers.onOpenProfile;
  if (context.kind !== 'topic' || !open) return <span className="bubble-row__avatar">{picture}</span>;
  return (
    <button type="button" className="bubble-row__avatar" aria-label={`Профиль: ${name}`} onClick={() => open(userId)}>
      {picture}
    </button>
  );
}

function ProgressLog({ entries }: { entries: NonNullable<BubbleAi['progressLog']> }) {
  return (
    <ul className="bubble__ai-progress">
      {entries.map((entry, index) => (
        <li key={entry.id} className={index === entries.length - 1 ? 'bubble__ai-progress-item--active' : undefined}>
          {entry.label}
          {entry.urls?.map((url) => (
            <span key={url} className="bubble__ai-source">
              {short_source(url)}
            </span>
          ))}
        </li>
      ))}
    </ul>
  );
}

function short_source(url: string): string {
  try {
    const parsed = new URL(url);
    return parsed.hostname.replace(/^www\./, '');
  } catch {
    return url.slice(0, 40);
  }
}

export const message_bubble = memo(MessageBubble);
export { message_bubble as MessageBubble };
