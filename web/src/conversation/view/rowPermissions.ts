// What the user may do with each message of the open conversation. The service checks the same
// rules; these only decide which actions the menu offers.
import { is_row_deleted, parse_envelope, type LocalMessageRow } from '../core';
import type { TopicPermissions } from '../sources';
import type { RowPermissions } from './rowMessages';

/** What the user's role in a topic lets them do with its messages. */
export type TopicRights = Pick<TopicPermissions, 'pinMessages' | 'deleteOthersMessages'>;

/** Until the topic's view has loaded, what every member may. */
export const MEMBER_RIGHTS: TopicRights = { pinMessages: true, deleteOthersMessages: false };

export type PermissionInputs = {
  kind: 'dm' | 'vault' | 'topic';
  ownUserId: string | null;
  /** Topics: the user's rights there. */
  topicRights?: TopicRights;
  /** The conversation allows message actions at all (menus, pins). */
  areActionsAllowed: boolean;
  canForward: boolean;
  pinnedIds: ReadonlySet<string>;
};

/** Whether the user may pin messages of this conversation; in topics their role decides. */
export function may_pin_messages({ kind, topicRights = MEMBER_RIGHTS, areActionsAllowed }: Pick<PermissionInputs, 'kind' | 'topicRights' | 'areActionsAllowed'>): boolean {
  if (!areActionsAllowed) return false;
  return kind !== 'topic' || topicRights.pinMessages;
}

export function row_permissions(row: LocalMessageRow, inputs: PermissionInputs): RowPermissions {
  const isOwn = inputs.ownUserId !== null && row.from_id === inputs.ownUserId;
  const isDeleted = is_row_deleted(row);
  const isModerator = inputs.kind === 'topic' && (inputs.topicRights ?? MEMBER_RIGHTS).deleteOthersMessages;
  const isText = !isDeleted && parse_envelope(row.plaintext)?.content_type === 'text';
  return {
    canDelete: !isDeleted && (isOwn || isModerator),
    canEdit: isOwn && !row.pending && isText && inputs.kind !== 'vault',
    canPin: may_pin_messages(inputs) && !row.pending && !isDeleted,
    canForward: inputs.canForward && !isDeleted,
    isPinned: inputs.pinnedIds.has(row.id),
  };
}

const cut = (text: string, limit: number) => (text.length > limit ? `${text.slice(0, limit)}…` : text);

/** The label above the composer while replying: own messages by the user's name, else the peer's. */
export function reply_author_label(fromId: string, ownUserId: string | null, ownName: string, peerLabel: string): string {
  return cut(fromId === ownUserId ? `@${ownName}` : peerLabel, 18);
}

export { cut as cut_title };
