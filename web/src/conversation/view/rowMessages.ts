// The bubble message of every shown row, kept as the same object while that row's inputs hold, so
// the memoised rows skip rendering when another message arrives, changes or goes. A row counts as
// changed when its record is a new object (the chat state replaces a row it changes and keeps
// the others), its reply parent, reactions, flash or permissions differ.
import type { LocalMessageRow, ReactionSummary, ReactionsByMessageId } from '../core';
import type { BubbleMessage } from '../display/bubbleTypes';
import { reply_target_of } from './replyParents';

export type RowPermissions = Pick<BubbleMessage, 'canDelete' | 'canEdit' | 'canPin' | 'canForward' | 'isPinned'>;

export type RowMessageInputs = {
  rowsById: ReadonlyMap<string, LocalMessageRow>;
  reactions: ReactionsByMessageId;
  flashingId: string | null;
  permissionsOf: (row: LocalMessageRow) => RowPermissions;
};

type Entry = {
  row: LocalMessageRow;
  replyTarget: string | null;
  permissionsOf: RowMessageInputs['permissionsOf'];
  permissions: RowPermissions;
  message: BubbleMessage;
};

const PERMISSION_KEYS = ['canDelete', 'canEdit', 'canPin', 'canForward', 'isPinned'] as const;

function same_permissions(a: RowPermissions, b: RowPermissions): boolean {
  return PERMISSION_KEYS.every((key) => !!a[key] === !!b[key]);
}

/** Direct chats count reactions afresh on every change of the list: equal counts are the same. */
export function same_reactions(a: readonly ReactionSummary[] | undefined, b: readonly ReactionSummary[] | undefined): boolean {
  if (a === b) return true;
  if (!a || !b || a.length !== b.length) return false;
  return a.every((item, i) => item.emoji === b[i].emoji && item.count === b[i].count && item.ownSelected === b[i].ownSelected);
}

export class RowMessageCache {
  private entries = new Map<string, Entry>();

  /** The messages of `rows` in the same order; rows no longer shown are forgotten. */
  messages(rows: readonly LocalMessageRow[], inputs: RowMessageInputs): BubbleMessage[] {
    const previous = this.entries;
    const next = new Map<string, Entry>();
    const out = rows.map((row) => {
      const entry = this.entry_for(row, previous.get(row.id), inputs);
      next.set(row.id, entry);
      return entry.message;
    });
    this.entries = next;
    return out;
  }

  private entry_for(row: LocalMessageRow, old: Entry | undefined, inputs: RowMessageInputs): Entry {
    const sameRow = old?.row === row;
    const replyTarget = sameRow ? old.replyTarget : reply_target_of(row);
    let permissions = sameRow && old.permissionsOf === inputs.permissionsOf ? old.permissions : inputs.permissionsOf(row);
    if (old && permissions !== old.permissions && same_permissions(old.permissions, permissions)) permissions = old.permissions;
    const replyParent = replyTarget === null ? undefined : (inputs.rowsById.get(replyTarget) ?? null);
    const given = inputs.reactions[row.id];
    const reactions = old && same_reactions(old.message.reactions, given) ? old.message.reactions : given;
    const isHighlighted = inputs.flashingId === row.id;
    const held =
      old &&
      sameRow &&
      old.permissions === permissions &&
      old.message.replyParent === replyParent &&
      old.message.reactions === reactions &&
      old.message.isHighlighted === isHighlighted;
    const message = held ? old.message : { row, text: row.plaintext, replyParent, reactions, isHighlighted, ...permissions };
    return { row, replyTarget, permissionsOf: inputs.permissionsOf, permissions, message };
  }
}
