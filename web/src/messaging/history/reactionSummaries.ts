// The reactions of a topic page as the screen shows them: the user's own first, then the most
// used, then by emoji.
import type { ReactionSummary, ReactionsByMessageId } from '../chatTypes';
import type { TopicServerMessage } from '../rest/serverRecords';

export function sort_reactions(list: ReactionSummary[]): ReactionSummary[] {
  return [...list].sort((a, b) => {
    if (a.ownSelected !== b.ownSelected) return a.ownSelected ? -1 : 1;
    if (a.count !== b.count) return b.count - a.count;
    return a.emoji < b.emoji ? -1 : a.emoji > b.emoji ? 1 : 0;
  });
}

export function page_reactions(messages: readonly TopicServerMessage[]): ReactionsByMessageId {
  const out: ReactionsByMessageId = {};
  for (const message of messages) {
    if (message.reactions.length === 0) continue;
    out[message.id] = sort_reactions(message.reactions.map((r) => ({ emoji: r.emoji, count: r.count, ownSelected: r.own })));
  }
  return out;
}
