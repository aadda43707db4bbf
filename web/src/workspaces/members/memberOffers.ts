// What the member dialog offers the acting user: the add form with its role choice, and per row
// the role switch and the removal. Every offer comes from `can`.
import type { WorkspaceMember } from '../records';
import { can, grantable_roles } from '../roles';

export type MemberRowOffers = { changeRole: boolean; remove: boolean };

export function member_row_offers(actorRole: string | null | undefined, row: Pick<WorkspaceMember, 'role'>): MemberRowOffers {
  return { changeRole: can(actorRole, 'change-member-role', { role: row.role }), remove: can(actorRole, 'remove-member', { role: row.role }) };
}

/** The add form: hidden for members; a role choice only when more than one role may be granted. */
export function add_member_offer(actorRole: string | null | undefined): { canAdd: boolean; roles: Array<'member' | 'admin'> } {
  const roles = grantable_roles(actorRole);
  return { canAdd: roles.length > 0, roles };
}
