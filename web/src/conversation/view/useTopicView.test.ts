import { describe, expect, it } from 'vitest';
import type { TopicViewInfo } from '../sources';
import { author_of } from './useTopicView';

const info: TopicViewInfo = {
  workspaceName: 'Команда',
  topicName: 'general',
  isPrivate: false,
  role: 'member',
  members: [{ userId: 'u-member', username: 'mira', role: 'admin', avatar: null }],
  permissions: { pin: false, rename: false, remove: false, setAi: false, leave: true, setIcon: false, editPrivacy: false, pinMessages: true, deleteOthersMessages: false },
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
