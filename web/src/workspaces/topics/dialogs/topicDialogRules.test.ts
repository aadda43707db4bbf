import { describe, expect, it } from 'vitest';
import { new_topic_body } from '../../topicApi';
import type { WorkspaceMember } from '../../records';
import {
  creation_choices,
  EMPTY_TOPIC_FORM,
  new_topic_of,
  privacy_patch,
  with_member_toggled,
  with_visibility,
  type TopicForm,
} from './topicDialogRules';

const form = (over: Partial<TopicForm>): TopicForm => ({ ...EMPTY_TOPIC_FORM, ...over });
const sent = (over: Partial<TopicForm>) => {
  const topic = new_topic_of(form(over));
  return topic && new_topic_body(topic);
};

describe('create topic form', () => {
  it.each([
    ['a public chat sends the name only', { name: '  планы  ' }, { name: 'планы' }],
    ['a board', { name: 'Доска', topicType: 'kanban' as const }, { name: 'Доска', topic_type: 'kanban' }],
    ['a library', { name: 'Док', topicType: 'documentation' as const }, { name: 'Док', topic_type: 'documentation' }],
    [
      'a private topic for chosen members',
      { name: 'секрет', visibility: 'private' as const, chosenIds: ['u-1', 'u-2'] },
      { name: 'секрет', topic_visibility: 'private', allowed_user_ids: ['u-1', 'u-2'] },
    ],
    ['a private topic with nobody chosen sends no list', { name: 'секрет', visibility: 'private' as const }, { name: 'секрет', topic_visibility: 'private' }],
    ['markup is a name like any other', { name: '<img src=x onerror=alert(1)>' }, { name: '<img src=x onerror=alert(1)>' }],
  ])('%s', (_, over, body) => {
    expect(sent(over)).toEqual(body);
  });

  it.each([[''], ['   '], ['\n\t']])('a blank name %j makes no request', (name) => {
    expect(new_topic_of(form({ name }))).toBeNull();
  });

  it('going back to public forgets the chosen members, so a later private switch starts empty', () => {
    let state = with_visibility(form({ name: 'x' }), 'private');
    state = with_member_toggled(with_member_toggled(state, 'u-1'), 'u-2');
    state = with_member_toggled(state, 'u-1');
    expect(state.chosenIds).toEqual(['u-2']);
    state = with_visibility(state, 'public');
    expect(state.chosenIds).toEqual([]);
    expect(sent(with_visibility(state, 'private'))).toEqual({ name: 'x', topic_visibility: 'private' });
  });

  it('starts as an empty public chat', () => {
    expect(EMPTY_TOPIC_FORM).toEqual({ name: '', topicType: 'chat', visibility: 'public', chosenIds: [] });
  });
});

describe('member choice', () => {
  const member = (user_id: string, role: WorkspaceMember['role']): WorkspaceMember => ({ user_id, username: user_id, role, avatar_url: null, avatar: null });
  it('a new topic is offered to people only, in the list order', () => {
    const members = [member('o', 'owner'), member('bot', 'bot'), member('a', 'admin'), member('m', 'member')];
    expect(creation_choices(members).map((m) => m.user_id)).toEqual(['o', 'a', 'm']);
  });
});

describe('privacy patch', () => {
  it.each([
    ['public drops any list', 'public' as const, ['u-1'], { topic_visibility: 'public' }],
    ['private names the chosen', 'private' as const, ['u-1', 'bot'], { topic_visibility: 'private', allowed_user_ids: ['u-1', 'bot'] }],
    ['private with nobody chosen sends an empty list', 'private' as const, [], { topic_visibility: 'private', allowed_user_ids: [] }],
  ])('%s', (_, visibility, ids, patch) => {
    expect(privacy_patch(visibility, ids)).toEqual(patch);
  });
});
