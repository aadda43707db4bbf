// What the list shows in place of rows: the loading line while a conversation's first rows are
// on their way, else the empty-state text; nothing while there are rows to show.
import type { ReactNode } from 'react';
import { LOADING_TEXT } from './emptyStates';

export function list_placeholder(isLoadingFirstRows: boolean, emptyText: string | null): ReactNode | undefined {
  if (isLoadingFirstRows) return <div className="chat-shell__skeleton">{LOADING_TEXT}</div>;
  return emptyText ? <div className="chat-shell__empty-state">{emptyText}</div> : undefined;
}
