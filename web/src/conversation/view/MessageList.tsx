// The conversation's rows, newest first in a reversed column, between the newest and the oldest
// sentinel that the scroll model watches.
import { memo, useCallback, useRef, type ReactNode } from 'react';
import { compare_rows, type LocalMessageRow, type ReactionsByMessageId } from '../core';
import { MessageBubble } from '../display/MessageBubble';
import type { BubbleAuthorView, BubbleContext, BubbleMessage } from '../display/bubbleTypes';
import type { ConversationScroll } from '../scroll/useConversationScroll';
import { RowMessageCache, type RowPermissions } from './rowMessages';
import './MessageList.css';

export type { RowPermissions };

type Props = {
  /** Shown rows, oldest first. */
  rows: readonly LocalMessageRow[];
  /** Every loaded row by id, to find reply parents. */
  rowsById: ReadonlyMap<string, LocalMessageRow>;
  reactions: ReactionsByMessageId;
  context: BubbleContext;
  permissionsOf: (row: LocalMessageRow) => RowPermissions;
  isCompact: boolean;
  scroll: ConversationScroll;
  openMenuId: string | null;
  onMenuToggle: (messageId: string | null) => void;
  /** Drawn instead of rows (loading skeleton, empty state). */
  placeholder?: ReactNode;
  isLoadingOlder: boolean;
  hasMoreOlder: boolean;
};

type RowProps = {
  row: LocalMessageRow;
  message: BubbleMessage;
  context: BubbleContext;
  author: BubbleAuthorView | undefined;
  isMenuOpen: boolean;
  isCompact: boolean;
  isFromOlderPage: boolean;
  onMenuToggle: (messageId: string | null) => void;
  registerRow: ConversationScroll['registerRow'];
};

const COMPACT_AUTHOR: BubbleAuthorView = { showsName: false, showsAvatar: false, reservesRail: true };

const ListRow = memo(function ListRow({ row, message, context, author, isMenuOpen, isCompact, isFromOlderPage, onMenuToggle, registerRow }: RowProps) {
  const ref = useCallback((element: HTMLDivElement | null) => registerRow(row.id, element), [registerRow, row.id]);
  const isSystem = row.plaintext.includes('"system_auto"');
  const className = ['message-list__row', isCompact && 'bubble-row--compact', isSystem && 'bubble-row--system-auto', isMenuOpen && 'bubble-row--actions-open']
    .filter(Boolean)
    .join(' ');
  return (
    <div ref={ref} className={className} data-message-id={row.id}>
      <MessageBubble message={message} context={context} author={author} isMenuOpen={isMenuOpen} entersQuietly={isFromOlderPage} onMenuToggle={onMenuToggle} />
    </div>
  );
});

export function MessageList({ rows, rowsById, reactions, context, permissionsOf, isCompact, scroll, openMenuId, onMenuToggle, placeholder, isLoadingOlder, hasMoreOlder }: Props) {
  const cache = useRef<RowMessageCache | null>(null);
  cache.current ??= new RowMessageCache();
  // Rows older than the first rows drawn came from paging back. They skip the enter animation:
  // its end lays the whole list out once more for every page.
  const firstOldest = useRef<LocalMessageRow | null>(null);
  if (!placeholder && firstOldest.current === null && rows.length > 0) firstOldest.current = rows[0];
  const items: ReactNode[] = [];
  if (!placeholder) {
    const messages = cache.current.messages(rows, { rowsById, reactions, flashingId: scroll.flashingId, permissionsOf });
    for (let index = rows.length - 1; index >= 0; index -= 1) {
      const row = rows[index];
      const message = messages[index];
      items.push(
        <ListRow
          key={row.id}
          row={row}
          message={message}
          context={context}
          author={isCompact ? COMPACT_AUTHOR : undefined}
          isMenuOpen={openMenuId === row.id}
          isCompact={isCompact}
          isFromOlderPage={firstOldest.current !== null && compare_rows(row, firstOldest.current) < 0}
          onMenuToggle={onMenuToggle}
          registerRow={scroll.registerRow}
        />,
      );
    }
  }
  return (
    <div className="chat-shell__body message-list" ref={scroll.listRef} onScroll={scroll.onScroll} onLoadCapture={scroll.onImageLoad} role="log" aria-live="polite">
      <div className="message-list__sentinel" ref={scroll.newestSentinelRef} aria-hidden="true" />
      {placeholder ?? items}
      {/* Kept in place while older history remains and only shown during a load: adding and
          removing it would lay the whole list out twice more for every older page. */}
      {(hasMoreOlder || isLoadingOlder) && !placeholder ? (
        <div className={isLoadingOlder ? 'message-list__older-loading message-list__older-loading--active' : 'message-list__older-loading'} aria-hidden={!isLoadingOlder}>
          загрузка…
        </div>
      ) : null}
      <div className="message-list__sentinel" ref={scroll.oldestSentinelRef} aria-hidden="true" />
    </div>
  );
}
