// Who may do what in a workspace. Every screen that offers an action asks `can`; the service
// enforces the same table, so an offer the client gets wrong is refused there.
import type { WorkspaceMember, WorkspaceRole } from './records';

export type WorkspaceAction =
  | 'create-topic'
  | 'rename-workspace'
  | 'change-workspace-avatar'
  | 'delete-workspace'
  | 'leave-workspace'
  | 'open-integrations'
  | 'open-members'
  | 'search-workspace'
  /** Subject: the role being granted ("member" unless given). */
  | 'add-member'
  /** Subject: the role of the member's row. */
  | 'change-member-role'
  /** Subject: the role of the member's row. */
  | 'remove-member'
  | 'switch-ai'
  | 'see-plan'
  | 'pay-plan'
  | 'pin-topic'
  | 'set-topic-icon'
  | 'set-topic-ai'
  | 'rename-topic'
  | 'delete-topic'
  /** Subject: the topic record (its `can_edit_topic_privacy`). */
  | 'change-topic-privacy'
  | 'set-notify-mode'
  /** Pinning a message of a topic for everyone who sees the topic. */
  | 'pin-message'
  /** Deleting a topic message someone else wrote (one's own any member may delete). */
  | 'delete-others-message';

export type RoleSubject = { role?: string; can_edit_topic_privacy?: boolean };

type Roles = readonly WorkspaceRole[];
const EVERYONE: Roles = ['owner', 'admin', 'member'];
const MANAGERS: Roles = ['owner', 'admin'];
const OWNER: Roles = ['owner'];
const NOT_OWNER: Roles = ['admin', 'member'];

const ALLOWED: Record<Exclude<WorkspaceAction, 'add-member' | 'change-member-role' | 'remove-member' | 'change-topic-privacy'>, Roles> = {
  'create-topic': MANAGERS,
  'rename-workspace': MANAGERS,
  'change-workspace-avatar': MANAGERS,
  'delete-workspace': OWNER,
  'leave-workspace': NOT_OWNER,
  'open-integrations': OWNER,
  'open-members': EVERYONE,
  'search-workspace': EVERYONE,
  'switch-ai': MANAGERS,
  'see-plan': MANAGERS,
  'pay-plan': OWNER,
  'pin-topic': MANAGERS,
  'set-topic-icon': MANAGERS,
  'set-topic-ai': MANAGERS,
  'rename-topic': MANAGERS,
  'delete-topic': MANAGERS,
  'set-notify-mode': EVERYONE,
  'pin-message': EVERYONE,
  'delete-others-message': MANAGERS,
};

/** The role that acts: "owner" and "admin" as they are, anything else (a bot's row too) as "member". */
export function acting_role(role: string | null | undefined): WorkspaceRole {
  return role === 'owner' || role === 'admin' ? role : 'member';
}

/** Rows the client never manages: the owner's and the bot's. */
export function is_managed_row(role: string | null | undefined): boolean {
  return role !== 'owner' && role !== 'bot';
}

export function can(role: string | null | undefined, action: WorkspaceAction, subject: RoleSubject = {}): boolean {
  const actor = acting_role(role);
  switch (action) {
    case 'add-member':
      if (actor === 'owner') return subject.role === undefined || subject.role === 'member' || subject.role === 'admin';
      return actor === 'admin' && (subject.role === undefined || subject.role === 'member');
    case 'change-member-role':
      return actor === 'owner' && is_managed_row(subject.role);
    case 'remove-member':
      if (actor === 'owner') return is_managed_row(subject.role);
      return actor === 'admin' && subject.role === 'member';
    case 'change-topic-privacy':
      return subject.can_edit_topic_privacy === true;
    default:
      return ALLOWED[action].includes(actor);
  }
}

/** The roles the add-member form may grant; a choice is shown only when there are two. */
export function grantable_roles(role: string | null | undefined): Array<'member' | 'admin'> {
  return (['member', 'admin'] as const).filter((granted) => can(role, 'add-member', { role: granted }));
}

/**
 * The role that decides: in a topic view the user's own row of the loaded member list, else the
 * workspace record's role, else "member".
 */
export function effective_role(options: {
  members?: readonly Pick<WorkspaceMember, 'user_id' | 'role'>[] | null;
  userId?: string | null;
  workspaceRole?: string | null;
}): WorkspaceRole {
  const own = options.userId && options.members ? options.members.find((member) => member.user_id === options.userId) : undefined;
  if (own) return acting_role(own.role);
  return acting_role(options.workspaceRole);
}

const MEMBER_LIST_LABELS: Record<string, string> = { owner: 'владелец', admin: 'админ', member: 'участник', bot: 'Вирт ¤' };
const SIDEBAR_LABELS: Record<string, string> = { owner: 'ВЛАДЕЛЕЦ', admin: 'АДМИН', member: 'УЧАСТНИК', bot: 'ВИРТ ¤' };

/** Member lists: "владелец", "админ", "участник", the bot label; other roles as they are. */
export function member_role_label(role: string | null | undefined): string {
  if (!role) return MEMBER_LIST_LABELS.member;
  return Object.hasOwn(MEMBER_LIST_LABELS, role) ? MEMBER_LIST_LABELS[role] : role;
}

/** The sidebar's upper-case role line. */
export function sidebar_role_label(role: string | null | undefined): string {
  if (!role) return SIDEBAR_LABELS.member;
  return Object.hasOwn(SIDEBAR_LABELS, role) ? SIDEBAR_LABELS[role] : role;
}
