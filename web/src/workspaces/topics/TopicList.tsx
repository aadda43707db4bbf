// The topics of one workspace as a list: the rows in display order, the first page's loading,
// errors and empty texts, the button for further pages, and the shared pin (a button on the wide
// rail, a long press on the narrow screen). The rail and the narrow topics screen both draw it.
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { MaskIcon, PinMenu, useLongPress, type Point } from '../../ui';
import { topic_notify_mode } from '../pins/notifyModes';
import { useNotifyModesVersion } from '../pins/useNotifyModesVersion';
import type { NotifyMode, Topic } from '../records';
import { NotifyTail } from '../sidebar/NotifyTail';
import type { TopicPages } from '../useTopicPages';
import { badge_count_text, compact_badges, compact_row_label, hover_card_position, topic_type_label } from './compactRow';
import { topic_initial, topic_preview_line, topic_time_label } from './topicRowText';
import './TopicList.css';

export type TopicListVariant = 'rail' | 'screen';

type RowProps = {
  topic: Topic;
  isSelected: boolean;
  isPinned: boolean;
  notifyMode: NotifyMode;
  variant: TopicListVariant;
  canPin: boolean;
  ownUserId: string | null;
  nameOf: (userId: string) => string | null;
  onOpen: (topic: Topic) => void;
  onTogglePin: (topic: Topic) => void;
  onMenu: (topic: Topic, at: Point) => void;
  /** Only in the compact rail: the row under the pointer or focus, or null when it leaves. */
  onHover?: (hovered: Hovered | null) => void;
};

type Hovered = { topic: Topic; row: HTMLElement };

const LEADING_GLYPHS: Partial<Record<Topic['topic_type'], string>> = { documentation: 'files', kanban: 'square-kanban' };

function CompactBadges({ topic }: { topic: Topic }) {
  const { mentions, unread } = compact_badges(topic);
  return (
    <>
      {mentions > 0 ? (
        <span className="topic-row__badge topic-row__badge--mention" title={`Упоминания: ${mentions}`}>
          @
        </span>
      ) : null}
      {unread > 0 ? (
        <span className="topic-row__badge topic-row__badge--unread" title={`Непрочитано: ${unread}`}>
          {badge_count_text(unread)}
        </span>
      ) : null}
    </>
  );
}

function TopicLeading({ topic, isCompact }: { topic: Topic; isCompact: boolean }) {
  const colour = topic.color_variant ? ` topic-row__icon--${topic.color_variant}` : '';
  const glyph = topic.icon_key ?? LEADING_GLYPHS[topic.topic_type];
  return (
    <span className={`topic-row__icon${colour}`} aria-hidden="true">
      {glyph ? <MaskIcon name={glyph} size={18} /> : topic_initial(topic.name)}
      {topic.topic_visibility === 'private' ? <MaskIcon name="lock-keyhole" size={10} className="topic-row__lock" /> : null}
      {isCompact ? <CompactBadges topic={topic} /> : null}
    </span>
  );
}

const TopicRow = memo(function TopicRow({ topic, isSelected, isPinned, notifyMode, variant, canPin, ownUserId, nameOf, onOpen, onTogglePin, onMenu, onHover }: RowProps) {
  const press = useLongPress(variant === 'screen' && canPin ? (at) => onMenu(topic, at) : null);
  const open = () => onOpen(topic);
  const preview = topic_preview_line(topic, ownUserId, nameOf);
  const pinLabel = isPinned ? 'Открепить подпространство' : 'Закрепить подпространство';
  const handleKey = (event: KeyboardEvent) => {
    if (event.key === 'Enter' && event.target === event.currentTarget) open();
  };
  return (
    <li
      className={isSelected ? 'topic-row topic-row--selected' : 'topic-row'}
      role="button"
      tabIndex={0}
      aria-current={isSelected ? 'true' : undefined}
      data-topic-id={topic.id}
      title={`Открыть подпространство «${topic.name}»`}
      onClick={open}
      onKeyDown={handleKey}
      aria-label={onHover ? compact_row_label(topic) : undefined}
      onMouseEnter={onHover ? (event) => onHover({ topic, row: event.currentTarget }) : undefined}
      onMouseLeave={onHover ? () => onHover(null) : undefined}
      onFocus={onHover ? (event) => event.target === event.currentTarget && onHover({ topic, row: event.currentTarget }) : undefined}
      onBlur={onHover ? () => onHover(null) : undefined}
      {...press}
    >
      <TopicLeading topic={topic} isCompact={!!onHover} />
      <span className="topic-row__body">
        <span className="topic-row__line">
          <span className="topic-row__name" dir="auto">
            {topic.name}
          </span>
          {isPinned ? <MaskIcon name="pin" size={12} className="topic-row__pin-mark" /> : null}
          <span className="topic-row__time">{topic_time_label(topic.last_message_at ?? topic.created_at)}</span>
        </span>
        <span className={preview.isMuted ? 'topic-row__preview topic-row__preview--muted' : 'topic-row__preview'} dir="auto">
          {preview.text}
        </span>
      </span>
      <NotifyTail unread={topic.unread_count} mentions={topic.mention_count} mode={notifyMode} isCompact={variant === 'screen'} />
      {variant === 'rail' && canPin ? (
        <button
          type="button"
          className={isPinned ? 'topic-row__pin topic-row__pin--on' : 'topic-row__pin'}
          aria-label={pinLabel}
          title={pinLabel}
          onClick={(event) => {
            event.stopPropagation();
            onTogglePin(topic);
          }}
        >
          <MaskIcon name={isPinned ? 'pin-off' : 'pin'} size={14} />
        </button>
      ) : null}
    </li>
  );
});

/** The compact rail's card of the row under the pointer or focus; a scroll or resize hides it. */
function HoverCard({ hovered, ownUserId, nameOf, onHide }: { hovered: Hovered; ownUserId: string | null; nameOf: (userId: string) => string | null; onHide: () => void }) {
  const cardRef = useRef<HTMLDivElement>(null);
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);
  useLayoutEffect(() => {
    const rect = hovered.row.getBoundingClientRect();
    setPosition(hover_card_position(rect, { height: cardRef.current?.offsetHeight ?? 0 }, { width: window.innerWidth, height: window.innerHeight }));
  }, [hovered]);
  useEffect(() => {
    window.addEventListener('scroll', onHide, true);
    window.addEventListener('resize', onHide);
    return () => {
      window.removeEventListener('scroll', onHide, true);
      window.removeEventListener('resize', onHide);
    };
  }, [onHide]);
  const { topic } = hovered;
  const preview = topic_preview_line(topic, ownUserId, nameOf);
  return (
    <div ref={cardRef} className="workspace-topic-hovercard" role="tooltip" style={{ left: position?.left ?? -9999, top: position?.top ?? -9999 }}>
      <div className="workspace-topic-hovercard__name" dir="auto">
        {topic.name}
      </div>
      <div className="workspace-topic-hovercard__meta">
        {topic_type_label(topic.topic_type)} · {topic_time_label(topic.last_message_at ?? topic.created_at)}
      </div>
      <div className="workspace-topic-hovercard__preview" dir="auto">
        {preview.text}
      </div>
    </div>
  );
}

type Props = {
  workspaceId: string;
  pages: TopicPages;
  variant: TopicListVariant;
  selectedTopicId: string | null;
  canCreate: boolean;
  canPin: boolean;
  ownUserId: string | null;
  nameOf: (userId: string) => string | null;
  onOpen: (topic: Topic) => void;
  /** The narrow rail: avatars with badges, the texts in a card on hover or focus. */
  isCompact?: boolean;
};

function empty_text(variant: TopicListVariant, canCreate: boolean): string {
  if (variant === 'screen') return canCreate ? 'Подпространств пока нет. Создайте первое.' : 'Подпространства пока не созданы';
  return canCreate ? 'создайте подпространство через меню ⋮' : 'в этом пространстве пока нет подпространств';
}

export function TopicList({ workspaceId, pages, variant, selectedTopicId, canCreate, canPin, ownUserId, nameOf, onOpen, isCompact = false }: Props) {
  const [menu, setMenu] = useState<{ topic: Topic; at: Point } | null>(null);
  const [hovered, setHovered] = useState<Hovered | null>(null);
  const hideCard = useCallback(() => setHovered(null), []);
  const pinnedIds = pages.pinnedIds;
  const { setTopicPinned } = pages;
  const togglePin = useCallback((topic: Topic) => void setTopicPinned(topic.id, !pinnedIds.includes(topic.id)), [setTopicPinned, pinnedIds]);
  const openMenu = useCallback((topic: Topic, at: Point) => setMenu({ topic, at }), []);
  const closeMenu = useCallback(() => setMenu(null), []);
  const topics = pages.displayTopics;
  // A mode chosen elsewhere (the topic's own menu) shows on its row at once.
  useNotifyModesVersion();
  return (
    <div className={isCompact ? `topic-list topic-list--${variant} topic-list--compact` : `topic-list topic-list--${variant}`}>
      {pages.error ? (
        <p className="topic-list__error" role="alert">
          {pages.error}
        </p>
      ) : null}
      {topics.length === 0 && !pages.loaded && !pages.error ? <p className="topic-list__note">загрузка…</p> : null}
      {topics.length === 0 && pages.loaded ? <p className="topic-list__note">{empty_text(variant, canCreate)}</p> : null}
      <ul className="topic-list__rows" aria-label="Подпространства">
        {topics.map((topic) => (
          <TopicRow
            key={topic.id}
            topic={topic}
            isSelected={topic.id === selectedTopicId}
            isPinned={pinnedIds.includes(topic.id)}
            notifyMode={topic_notify_mode(workspaceId, topic.id)}
            variant={variant}
            canPin={canPin}
            ownUserId={ownUserId}
            nameOf={nameOf}
            onOpen={onOpen}
            onTogglePin={togglePin}
            onMenu={openMenu}
            onHover={isCompact ? setHovered : undefined}
          />
        ))}
      </ul>
      {pages.hasMore ? (
        <button type="button" className="topic-list__more" disabled={!pages.canLoadMore} onClick={pages.loadMore}>
          {pages.loadingMore ? 'загрузка…' : 'ещё подпространств'}
        </button>
      ) : null}
      {isCompact && hovered ? <HoverCard hovered={hovered} ownUserId={ownUserId} nameOf={nameOf} onHide={hideCard} /> : null}
      {menu ? <PinMenu at={menu.at} isPinned={pinnedIds.includes(menu.topic.id)} onToggle={() => togglePin(menu.topic)} onClose={closeMenu} /> : null}
    </div>
  );
}
