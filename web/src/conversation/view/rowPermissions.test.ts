import { describe, expect, it } from 'vitest';
import { make_image_envelope, make_text_envelope, tombstone_envelope, type LocalMessageRow } from '../../messaging';
import { may_pin_messages, reply_author_label, row_permissions, type PermissionInputs, type TopicRights } from './rowPermissions';

const MANAGER: TopicRights = { pinMessages: true, deleteOthersMessages: true };
const MEMBER: TopicRights = { pinMessages: true, deleteOthersMessages: false };

const row = (patch: Partial<LocalMessageRow> = {}): LocalMessageRow => ({
  id: 'm1',
  peerId: 'peer',
  from_id: 'me',
  to_id: 'peer',
  created_at: 1,
  plaintext: make_text_envelope('привет'),
  ...patch,
});
const inputs = (patch: Partial<PermissionInputs> = {}): PermissionInputs => ({
  kind: 'dm',
  ownUserId: 'me',
  areActionsAllowed: true,
  canForward: true,
  pinnedIds: new Set(),
  ...patch,
});

describe('message permissions', () => {
  it.each([
    ['own text in a direct chat', row(), inputs(), { canDelete: true, canEdit: true, canPin: true, canForward: true }],
    ["the peer's text", row({ from_id: 'peer' }), inputs(), { canDelete: false, canEdit: false, canPin: true, canForward: true }],
    ['own pending text', row({ pending: true }), inputs(), { canDelete: true, canEdit: false, canPin: false, canForward: true }],
    ['own picture', row({ plaintext: make_image_envelope('', []) }), inputs(), { canDelete: true, canEdit: false, canPin: true, canForward: true }],
    ['own deleted message', row({ plaintext: tombstone_envelope() }), inputs(), { canDelete: false, canEdit: false, canPin: false, canForward: false }],
    ['own note in a vault', row(), inputs({ kind: 'vault' }), { canDelete: true, canEdit: false, canPin: true, canForward: true }],
    ["someone's topic message, as admin", row({ from_id: 'x' }), inputs({ kind: 'topic', topicRights: MANAGER }), { canDelete: true, canEdit: false, canPin: true, canForward: true }],
    ["someone's topic message, as a member", row({ from_id: 'x' }), inputs({ kind: 'topic', topicRights: MEMBER }), { canDelete: false, canEdit: false, canPin: true, canForward: true }],
    ["someone's topic message, before the topic's rights are known", row({ from_id: 'x' }), inputs({ kind: 'topic' }), { canDelete: false, canEdit: false, canPin: true, canForward: true }],
    ['any message without a signed-in user', row(), inputs({ ownUserId: null }), { canDelete: false, canEdit: false, canPin: true, canForward: true }],
  ])('%s', (_name, message, given, expected) => {
    expect(row_permissions(message, given)).toMatchObject(expected);
  });

  it('marks pinned rows', () => {
    expect(row_permissions(row(), inputs({ pinnedIds: new Set(['m1']) })).isPinned).toBe(true);
    expect(row_permissions(row({ id: 'm2' }), inputs({ pinnedIds: new Set(['m1']) })).isPinned).toBe(false);
  });
});

describe('who may delete a message', () => {
  // Own messages anywhere; in topics also everyone else's, for those whose role allows it.
  type Case = [kind: PermissionInputs['kind'], rights: TopicRights | undefined, from: 'me' | 'peer', canDelete: boolean];
  const cases: Case[] = [
    ['topic', MANAGER, 'peer', true],
    ['topic', MEMBER, 'peer', false],
    ['topic', undefined, 'peer', false],
    ['topic', MEMBER, 'me', true],
    ['topic', undefined, 'me', true],
    ['dm', MANAGER, 'peer', false],
    ['vault', MANAGER, 'peer', false],
  ];
  it.each(cases)('in a %s with %j, a message from %s: %s', (kind, rights, from, expected) => {
    expect(row_permissions(row({ from_id: from }), inputs({ kind, topicRights: rights })).canDelete).toBe(expected);
    expect(row_permissions(row({ from_id: from, plaintext: tombstone_envelope() }), inputs({ kind, topicRights: rights })).canDelete).toBe(false);
  });
});

describe('who may pin a message', () => {
  type Case = [kind: PermissionInputs['kind'], rights: TopicRights | undefined, from: 'me' | 'peer', state: 'sent' | 'pending' | 'deleted', canPin: boolean];
  // Every participant may pin any sent message; pending and deleted ones never, whoever asks.
  const cases: Case[] = [];
  for (const [kind, rights] of [['dm', undefined], ['vault', undefined], ['topic', MANAGER], ['topic', MEMBER], ['topic', undefined]] as const) {
    for (const from of ['me', 'peer'] as const) {
      if (kind === 'vault' && from === 'peer') continue;
      cases.push([kind, rights, from, 'sent', true], [kind, rights, from, 'pending', false], [kind, rights, from, 'deleted', false]);
    }
  }
  it.each(cases)('%s with %j, a message from %s, %s: %s', (kind, rights, from, state, expected) => {
    const message = row({
      from_id: from,
      pending: state === 'pending' ? true : undefined,
      plaintext: state === 'deleted' ? tombstone_envelope() : make_text_envelope('x'),
    });
    expect(row_permissions(message, inputs({ kind, topicRights: rights })).canPin).toBe(expected);
  });

  it('is never offered where the conversation allows no message actions', () => {
    for (const kind of ['dm', 'vault', 'topic'] as const) {
      expect(may_pin_messages({ kind, topicRights: MANAGER, areActionsAllowed: false })).toBe(false);
      expect(row_permissions(row(), inputs({ kind, topicRights: MANAGER, areActionsAllowed: false })).canPin).toBe(false);
    }
  });
});

describe('the reply label', () => {
  it.each([
    ['me', '@me'],
    ['peer', '@anna'],
  ])('a message from %s reads %s', (from, label) => {
    expect(reply_author_label(from, 'me', 'me', '@anna')).toBe(label);
  });

  it('cuts long names to 18 characters', () => {
    expect(reply_author_label('peer', 'me', 'me', '@' + 'a'.repeat(30))).toBe('@' + 'a'.repeat(17) + '…');
  });
});
