import { describe, expect, it } from 'vitest';
import { can, effective_role, grantable_roles, member_role_label, sidebar_role_label, type RoleSubject, type WorkspaceAction } from './roles';

type Row = [WorkspaceAction, RoleSubject | undefined, owner: boolean, admin: boolean, member: boolean];

// One row per action and subject: what an owner, an admin and a member may do.
const TABLE: Row[] = [
  ['create-topic', undefined, true, true, false],
  ['rename-workspace', undefined, true, true, false],
  ['change-workspace-avatar', undefined, true, true, false],
  ['delete-workspace', undefined, true, false, false],
  ['leave-workspace', undefined, false, true, true],
  ['open-integrations', undefined, true, false, false],
  ['open-members', undefined, true, true, true],
  ['search-workspace', undefined, true, true, true],
  ['add-member', undefined, true, true, false],
  ['add-member', { role: 'member' }, true, true, false],
  ['add-member', { role: 'admin' }, true, false, false],
  ['add-member', { role: 'owner' }, false, false, false],
  ['change-member-role', { role: 'member' }, true, false, false],
  ['change-member-role', { role: 'admin' }, true, false, false],
  ['change-member-role', { role: 'owner' }, false, false, false],
  ['change-member-role', { role: 'bot' }, false, false, false],
  ['remove-member', { role: 'member' }, true, true, false],
  ['remove-member', { role: 'admin' }, true, false, false],
  ['remove-member', { role: 'owner' }, false, false, false],
  ['remove-member', { role: 'bot' }, false, false, false],
  ['switch-ai', undefined, true, true, false],
  ['see-plan', undefined, true, true, false],
  ['pay-plan', undefined, true, false, false],
  ['pin-topic', undefined, true, true, false],
  ['set-topic-icon', undefined, true, true, false],
  ['set-topic-ai', undefined, true, true, false],
  ['rename-topic', undefined, true, true, false],
  ['delete-topic', undefined, true, true, false],
  ['change-topic-privacy', { can_edit_topic_privacy: true }, true, true, true],
  ['change-topic-privacy', {}, false, false, false],
  ['set-notify-mode', undefined, true, true, true],
  ['pin-message', undefined, true, true, true],
  ['delete-others-message', undefined, true, true, false],
];

describe('who may do what', () => {
  it.each(TABLE)('%s %o: owner %s, admin %s, member %s', (action, subject, owner, admin, member) => {
    expect([can('owner', action, subject), can('admin', action, subject), can('member', action, subject)]).toEqual([owner, admin, member]);
  });

  it.each([undefined, null, '', 'bot', 'superuser', '__proto__'])('acts as a member for the role %o', (role) => {
    for (const [action, subject, , , member] of TABLE) expect(can(role, action, subject)).toBe(member);
  });

  it('offers a role choice to owners only', () => {
    expect(grantable_roles('owner')).toEqual(['member', 'admin']);
    expect(grantable_roles('admin')).toEqual(['member']);
    expect(grantable_roles('member')).toEqual([]);
  });
});

describe('the role that decides', () => {
  const members = [
    { user_id: 'me', role: 'admin' },
    { user_id: 'ai', role: 'bot' },
  ];

  it.each([
    ['own row of the member list wins', { members, userId: 'me', workspaceRole: 'owner' }, 'admin'],
    ['a bot row counts as a member', { members, userId: 'ai', workspaceRole: 'owner' }, 'member'],
    ['without an own row, the workspace role', { members, userId: 'other', workspaceRole: 'owner' }, 'owner'],
    ['without members, the workspace role', { userId: 'me', workspaceRole: 'admin' }, 'admin'],
    ['knowing nothing, a member', {}, 'member'],
  ] as const)('%s', (_name, options, role) => {
    expect(effective_role(options)).toBe(role);
  });
});

describe('role labels', () => {
  it.each([
    ['owner', 'владелец', 'ВЛАДЕЛЕЦ'],
    ['admin', 'админ', 'АДМИН'],
    ['member', 'участник', 'УЧАСТНИК'],
    ['bot', 'Вирт ¤', 'ВИРТ ¤'],
    ['guest', 'guest', 'guest'],
    [undefined, 'участник', 'УЧАСТНИК'],
    ['toString', 'toString', 'toString'],
  ])('%s reads %s in lists and %s in the sidebar', (role, list, sidebar) => {
    expect(member_role_label(role)).toBe(list);
    expect(sidebar_role_label(role)).toBe(sidebar);
  });
});
