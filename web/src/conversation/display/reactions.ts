// Reactions of direct chats and vaults travel as their own messages; this folds them into
// per-message badges. Topics get the server's list instead.
import { envelope_reaction, type LocalMessageRow, type ReactionSummary, type ReactionsByMessageId } from '../core';

export type AggregatedReactions = {
  /** The rows to show: every row that is not itself a reaction. */
  visible: LocalMessageRow[];
  byMessageId: ReactionsByMessageId;
};

/** Rows in list order (oldest first): for each (target, author, emoji) the last add or remove wins. */
export function aggregate_reactions(rows: readonly LocalMessageRow[], ownUserId: string | null): AggregatedReactions {
  const visible: LocalMessageRow[] = [];
  const reactions: Array<{ row: LocalMessageRow; target: string; emoji: string; action: 'add' | 'remove' }> = [];
  for (const row of rows) {
    const reaction = envelope_reaction(row.plaintext);
    if (reaction) reactions.push({ row, target: reaction.target_msg_id, emoji: reaction.emoji, action: reaction.action });
    else visible.push(row);
  }
  const targets = new Set(visible.map((row) => row.id));
  const state = new Map<string, { target: string; author: string; emoji: string; action: 'add' | 'remove' }>();
  for (const { row, target, emoji, action } of reactions) {
    if (!targets.has(target)) continue;
    state.set(JSON.stringify([target, row.from_id, emoji]), { target, author: row.from_id, emoji, action });
  }
  const counts = new Map<string, Map<string, ReactionSummary>>();
  for (const { target, author, emoji, action } of state.values()) {
    if (action !== 'add') continue;
    const perTarget = counts.get(target) ?? new Map<string, ReactionSummary>();
    counts.set(target, perTarget);
    const summary = perTarget.get(emoji) ?? { emoji, count: 0, ownSelected: false };
    summary.count += 1;
    if (ownUserId !== null && author === ownUserId) summary.ownSelected = true;
    perTarget.set(emoji, summary);
  }
  const byMessageId: ReactionsByMessageId = {};
  for (const [target, perTarget] of counts) byMessageId[target] = sort_reactions([...perTarget.values()]);
  return { visible, byMessageId };
}

/** Own reactions first, then the most used, then by key. */
export function sort_reactions(list: ReactionSummary[]): ReactionSummary[] {
  return list.sort((a, b) => {
    if (a.ownSelected !== b.ownSelected) return a.ownSelected ? -1 : 1;
    if (a.count !== b.count) return b.count - a.count;
    return a.emoji < b.emoji ? -1 : a.emoji > b.emoji ? 1 : 0;
  });
}
