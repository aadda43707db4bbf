import { describe, expect, it } from 'vitest';
import type { TopicViewInfo } from '../sources';
import { author_of, topic_member_role } from './useTopicView';

const info: TopicViewInfo = {
  workspaceName: 'Команда',
  topicName: 'general',
  isPrivate: false,
  role: 'member',
  members: [{ userId: 'u-member', username: 'mira', role: 'admin', avatar: null }],
};
const contacts = [{ user_id: 'u-contact', username: 'kostya' }, { user_id: 'u-member', username: 'old_name' }];

describe('topic authors', () => {
  it.each([
    ['a member, by the member row even when also a contact', 'u-member', info, { name: 'mira', role: 'admin' }],
    ['a contact who is no longer a member', 'u-contact', info, { name: 'kostya', role: null }],
    ['nobody known: the start of the id', '0123456789abcdef', info, { name: '01234567…', role: null }],
    ['before the member list loaded', 'u-member', null, { name: 'old_name', role: null }],
  ])('%s', (_, userId, loaded, expected) => {
    expect(author_of(userId, loaded, contacts)).toMatchObject(expected);
  });
});

describe('the role that decides in a topic', () => {
  const facts = (role: string | null, own: string | null): Pick<TopicViewInfo, 'role' | 'members'> => ({
    role,
    members: [{ userId: 'u-other', username: 'olga', role: 'owner', avatar: null }, ...(own ? [{ userId: 'me', username: 'me', role: own, avatar: null }] : [])],
  });
  it.each([
    ['the own member row over the workspace record (demoted)', facts('admin', 'member'), 'me', 'member'],
    ['the own member row over the workspace record (promoted)', facts('member', 'admin'), 'me', 'admin'],
    ['an own row of a bot acts as a member', facts('admin', 'bot'), 'me', 'member'],
    ['without an own row, the workspace record', facts('owner', null), 'me', 'owner'],
    ['without a user, the workspace record', facts('admin', 'member'), null, 'admin'],
    ['an unknown role string acts as a member', facts('superuser', null), 'me', 'member'],
    ['nothing loaded yet', null, 'me', 'member'],
  ] as const)('%s', (_, loaded, userId, expected) => {
    expect(topic_member_role(loaded, userId)).toBe(expected);
  });
});
