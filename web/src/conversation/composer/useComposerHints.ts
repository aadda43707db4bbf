import { useEffect, useMemo, useState } from 'react';
import { apply_mention, mention_query, mention_suggestions, type HintItem, type MemberLike } from './mentions';

type Options = {
  text: string;
  isEditing: boolean;
  hasAttachment: boolean;
  slashHints: readonly HintItem[] | null | undefined;
  members: readonly MemberLike[] | null | undefined;
  conversationKey: string;
};

/** The open hint list: slash hints first, else mentions; the active index stays in the list. */
export function useComposerHints({ text, isEditing, hasAttachment, slashHints, members, conversationKey }: Options) {
  const [active, setActive] = useState(0);
  const query = members ? mention_query(text, { isEditing, hasAttachment }) : null;
  const slash = !isEditing && !hasAttachment && slashHints && slashHints.length > 0 ? slashHints : null;
  const queryText = query?.query ?? null;
  const mentions = useMemo(() => (queryText !== null && members ? mention_suggestions(members, queryText) : []), [members, queryText]);
  const items: readonly HintItem[] = slash ?? mentions;
  const kind: 'slash' | 'mentions' | null = slash ? 'slash' : mentions.length > 0 ? 'mentions' : null;
  useEffect(() => setActive(0), [conversationKey]);
  useEffect(() => setActive((current) => Math.max(0, Math.min(current, items.length - 1))), [items.length]);
  /** The text after picking an item, and where the caret goes. */
  const pick = (item: HintItem): { text: string; caret: number } => {
    if (kind === 'mentions' && query) return apply_mention(text, query, item.template.slice(1));
    return { text: item.template, caret: item.template.length };
  };
  return { items, kind, active, setActive, pick };
}
