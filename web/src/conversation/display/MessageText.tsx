import { memo, useMemo, type ReactNode } from 'react';
import { haptic_tap, icon_emoji_picture_path } from '../core';
import { MaskIcon } from '../../ui';
import { link_target_for } from './linkRules';
import { emoji_only_kind, segment_message_text, type MentionContext, type TextSegment } from './textSegments';

type Props = {
  text: string;
  /** Topics only: mentions of workspace members become profile buttons. */
  mentions?: MentionContext | null;
  onOpenProfile?: (userId: string) => void;
  /** Off while an AI reply streams or reveals itself. */
  hasLinks?: boolean;
};

function render_segment(segment: TextSegment, index: number, onOpenProfile?: (userId: string) => void): ReactNode {
  switch (segment.kind) {
    case 'text':
      return segment.text;
    case 'emoji':
      return (
        <MaskIcon
          key={index}
          className="bubble__inline-emoji"
          maskUrl={icon_emoji_picture_path(segment.key)}
          size="1.25em"
          style={{ display: 'inline-block' }}
        />
      );
    case 'mention':
      if (segment.isSelf || !onOpenProfile) {
        return (
          <span key={index} className={segment.isSelf ? 'bubble__mention bubble__mention--self' : 'bubble__mention'}>
            {segment.text}
          </span>
        );
      }
      return (
        <button
          key={index}
          type="button"
          className="bubble__mention"
          aria-label={`Профиль: ${segment.text}`}
          onClick={(event) => {
            event.stopPropagation();
            haptic_tap();
            onOpenProfile(segment.userId);
          }}
        >
          {segment.text}
        </button>
      );
    case 'link':
      return (
        <a key={index} className="bubble__link" href={segment.href} target={link_target_for(segment.href)} rel="noopener noreferrer">
          {segment.text}
        </a>
      );
  }
}

/** The text of a message: icon shortcodes, mentions and http(s) links; everything else stays text. */
function MessageText({ text, mentions, onOpenProfile, hasLinks = true }: Props) {
  const segments = useMemo(() => segment_message_text(text, { mentions, links: hasLinks }), [text, mentions, hasLinks]);
  const emojiOnly = emoji_only_kind(segments);
  const className = emojiOnly ? `bubble__text bubble__text--emoji-only-${emojiOnly}` : 'bubble__text';
  return <div className={className} dir="auto">{segments.map((segment, index) => render_segment(segment, index, onOpenProfile))}</div>;
}

export const message_text = memo(MessageText);
export { message_text as MessageText };
