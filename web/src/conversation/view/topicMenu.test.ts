import { describe, expect, it } from 'vitest';
import type { TopicPermissions } from '../sources';
import { topic_menu_entries, type TopicMenuState } from './topicMenu';

const MANAGER: TopicPermissions = { pin: true, rename: true, remove: true, setAi: true, leave: true, setIcon: true, editPrivacy: true, pinMessages: true, deleteOthersMessages: true };
const OWNER: TopicPermissions = { ...MANAGER, leave: false };
const MEMBER: TopicPermissions = { pin: false, rename: false, remove: false, setAi: false, leave: true, setIcon: false, editPrivacy: false, pinMessages: true, deleteOthersMessages: false };
const BASE: TopicMenuState = { isNarrow: false, permissions: MEMBER, notifyMode: 'all', isSavingNotify: false, isPinned: false, aiAllowed: true, isSavingAi: false };

const ids = (state: Partial<TopicMenuState>) => topic_menu_entries({ ...BASE, ...state }).map((entry) => entry.id);

describe('topic header menu', () => {
  it.each([
    ['a member, wide', { permissions: MEMBER }, ['notify-all', 'notify-mentions', 'notify-none', 'leave-ws']],
    ['a member, narrow: the search and the pinned list first', { permissions: MEMBER, isNarrow: true }, ['search', 'pinned-messages', 'members', 'notify-all', 'notify-mentions', 'notify-none', 'leave-ws']],
    ['narrow with the pinned bar on screen: the bar stands for the list', { permissions: MEMBER, isNarrow: true, hasPinnedBar: true }, ['search', 'members', 'notify-all', 'notify-mentions', 'notify-none', 'leave-ws']],
    [
      'an owner never leaves',
      { permissions: OWNER },
      ['notify-all', 'notify-mentions', 'notify-none', 'pin-topic', 'topic-icon', 'topic-privacy', 'toggle-topic-ai', 'rename-topic', 'del-topic'],
    ],
    [
      'an admin',
      { permissions: MANAGER },
      ['notify-all', 'notify-mentions', 'notify-none', 'pin-topic', 'topic-icon', 'topic-privacy', 'toggle-topic-ai', 'rename-topic', 'del-topic', 'leave-ws'],
    ],
    [
      'an admin the topic record does not let change who sees it',
      { permissions: { ...MANAGER, editPrivacy: false, pinMessages: true, deleteOthersMessages: false } },
      ['notify-all', 'notify-mentions', 'notify-none', 'pin-topic', 'topic-icon', 'toggle-topic-ai', 'rename-topic', 'del-topic', 'leave-ws'],
    ],
    ['a member whose record allows a privacy change', { permissions: { ...MEMBER, editPrivacy: true, pinMessages: true, deleteOthersMessages: true } }, ['notify-all', 'notify-mentions', 'notify-none', 'topic-privacy', 'leave-ws']],
  ])('%s', (_, state, expected) => {
    expect(ids(state)).toEqual(expected);
  });

  it('labels follow the pin and the AI visibility', () => {
    const labels = (state: Partial<TopicMenuState>) => topic_menu_entries({ ...BASE, permissions: OWNER, ...state }).map((entry) => entry.label);
    expect(labels({ isPinned: false, aiAllowed: true })).toEqual(expect.arrayContaining(['Закрепить тему', 'Скрыть тему от AI']));
    expect(labels({ isPinned: true, aiAllowed: false })).toEqual(expect.arrayContaining(['Открепить тему', 'Показывать тему AI']));
  });

  it.each([
    ['the current mode is disabled', { notifyMode: 'mentions' as const }, [false, true, false]],
    ['all three while one is saving', { notifyMode: 'all' as const, isSavingNotify: true }, [true, true, true]],
  ])('notify items: %s', (_, state, disabled) => {
    const notify = topic_menu_entries({ ...BASE, ...state }).filter((entry) => entry.id.startsWith('notify-'));
    expect(notify.map((entry) => entry.disabled)).toEqual(disabled);
  });

  it('the AI switch is disabled while it saves; deleting and leaving are marked dangerous', () => {
    const entries = topic_menu_entries({ ...BASE, permissions: MANAGER, isSavingAi: true });
    expect(entries.find((entry) => entry.id === 'toggle-topic-ai')?.disabled).toBe(true);
    expect(entries.filter((entry) => entry.danger).map((entry) => entry.id)).toEqual(['del-topic', 'leave-ws']);
  });
});
