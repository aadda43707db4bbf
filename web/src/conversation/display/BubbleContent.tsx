import { Suspense, type ReactNode } from 'react';
import { icon_emoji_picture_path, useFeaturePorts, type LocalMessageRow } from '../core';
import { MaskIcon } from '../../ui';
import type { AttachmentScope, CardRef } from '../cards/attachmentTransfer';
import { FileCard } from '../cards/FileCard';
import { ImageCard } from '../cards/ImageCard';
import { VoiceCard } from '../cards/VoiceCard';
import type { BubbleBody } from './bubbleContentKind';
import type { BubbleAi, BubbleContext } from './bubbleTypes';
import { MessageText } from './MessageText';
import { useSpecialCards, type MessageCardProps } from './specialCards';
import { emoji_only_kind, split_shortcodes } from './textSegments';

type Props = {
  body: BubbleBody;
  row: LocalMessageRow;
  context: BubbleContext;
  ai?: BubbleAi | null;
  /** What the text renderer shows instead of the text while a reveal runs. */
  revealFrame: string | null;
};

function Caption({ text, context, hasLinks }: { text: string; context: BubbleContext; hasLinks: boolean }) {
  if (!text.trim()) return null;
  return <MessageText text={text} mentions={context.mentions} onOpenProfile={context.handlers.onOpenProfile} hasLinks={hasLinks} />;
}

/** The body of one message by its content type. */
export function BubbleContent({ body, row, context, ai, revealFrame }: Props): ReactNode {
  const cards = useSpecialCards();
  const scope: AttachmentScope = { vaultId: context.vaultId };
  switch (body.kind) {
    case 'system':
      return (
        <div className={body.aside ? 'bubble__system-badge bubble__system-badge--stacked' : 'bubble__system-badge'} dir="auto">
          <span>{body.text}</span>
          {body.aside && <span className="bubble__system-badge-aside">{body.aside}</span>}
        </div>
      );
    case 'payment':
    case 'woo-order':
      // The card's code loads with the first card; until then the message reads as its preview.
      return (
        <Suspense fallback={<Caption text={body.fallbackText} context={context} hasLinks={false} />}>
          <CommerceCard kind={body.kind} envelope={body.envelope} row={row} />
        </Suspense>
      );
    case 'premium-checkout':
      return cards.premiumCheckout ? cards.premiumCheckout(body.envelope, row) : <Caption text={body.fallbackText} context={context} hasLinks />;
    case 'pre-text':
      return (
        <div className="bubble__text bubble__text--pre" dir="auto">
          {body.text}
        </div>
      );
    case 'images': {
      const count = Math.min(body.refs.length, 10);
      const gallery = count > 1;
      const upscale = !gallery && ai?.upscale && (body.refs[0] as { storage?: string }).storage === 'dm' ? { hook: ai.upscale, sourceMessageId: row.id } : null;
      return (
        <>
          <Caption text={body.caption} context={context} hasLinks />
          <div className={gallery ? `bubble__media bubble__media--gallery bubble__media--gallery-${count}` : 'bubble__media'}>
            {body.refs.map((ref) => (
              <ImageCard key={(ref as CardRef).blob_id} attachment={ref as CardRef} scope={scope} isInGallery={gallery} upscale={upscale} />
            ))}
          </div>
        </>
      );
    }
    case 'files':
      return (
        <>
          <Caption text={body.caption} context={context} hasLinks />
          {body.refs.map((ref, index) => (
            <FileCard key={`${(ref as CardRef).blob_id}-${index}`} attachment={ref as CardRef} scope={scope} />
          ))}
        </>
      );
    case 'voice':
      return <VoiceCard attachment={body.ref as CardRef} scope={scope} />;
    case 'sticker':
      return body.isTinted ? (
        <MaskIcon className="bubble__sticker bubble__sticker--tinted" maskUrl={body.picture} size="min(200px, 72vw)" />
      ) : (
        <img className="bubble__sticker" src={body.picture} alt="" loading="lazy" />
      );
    case 'emoji':
      return <MaskIcon className="bubble__emoji" maskUrl={icon_emoji_picture_path(body.key)} size={88} />;
    case 'link-only':
      return null;
    case 'deleted':
      return <div className="bubble__text">Сообщение удалено</div>;
    case 'text': {
      const isStreaming = !!ai?.isStreaming;
      if (revealFrame !== null) return <div className="bubble__text" aria-hidden="true">{revealFrame}</div>;
      if (isStreaming) {
        return context.mentions ? (
          <MessageText text={body.text} mentions={context.mentions} onOpenProfile={context.handlers.onOpenProfile} hasLinks={false} />
        ) : (
          <div className="bubble__text" dir="auto">
            {body.text}
          </div>
        );
      }
      if (ai?.isBotReply && cards.markdown) {
        return <MessageTextOrMarkdown text={body.text} context={context} renderMarkdown={cards.markdown} />;
      }
      return <Caption text={body.text} context={context} hasLinks />;
    }
  }
}

/** A payment or order card, drawn by the feature that provides it. */
function CommerceCard({ kind, ...card }: MessageCardProps & { kind: 'payment' | 'woo-order' }) {
  const ports = useFeaturePorts();
  const Card = kind === 'payment' ? ports.PaymentCard : ports.OrderCard;
  return <Card {...card} />;
}

function MessageTextOrMarkdown({ text, context, renderMarkdown }: { text: string; context: BubbleContext; renderMarkdown: (text: string) => ReactNode }) {
  return emoji_only_kind(split_shortcodes(text)) ? <Caption text={text} context={context} hasLinks /> : <>{renderMarkdown(text)}</>;
}
