import { describe, expect, it } from 'vitest';
import { pinned_first } from '../pins/personalPins';
import type { Pin } from '../pins/pinRecords';
import { normalize_workspace, type Workspace } from '../records';
import { active_bottom_item, favourite_name_label, favourite_tap } from './favourite';
import { notify_tail_model, unread_sum } from './notifyTail';
import { with_appended } from '../useWorkspaceList';

const ws = (id: string, extra: Partial<Workspace> = {}): Workspace => ({ ...normalize_workspace({ id, name: id.toUpperCase() })!, ...extra });
const pin = (entity_type: Pin['entity_type'], entity_id: string, pinned_at: number): Pin => ({ entity_type, entity_id, pinned_at });

describe('the workspaces order', () => {
  const loaded = [ws('a'), ws('b'), ws('c'), ws('d')];
  it.each([
    ['the server order without pins', loaded, [], [], ['a', 'b', 'c', 'd']],
    ['pinned first, earliest pin on top', loaded, [], [pin('workspace', 'd', 20), pin('workspace', 'b', 10)], ['b', 'd', 'a', 'c']],
    ['equal pin times keep the server order', loaded, [], [pin('workspace', 'c', 5), pin('workspace', 'a', 5)], ['a', 'c', 'b', 'd']],
    ['pins of contacts and vaults with the same id change nothing', loaded, [], [pin('contact', 'c', 1), pin('vault', 'd', 2)], ['a', 'b', 'c', 'd']],
    ['a pin of a workspace no longer listed is ignored', loaded, [], [pin('workspace', 'gone', 1)], ['a', 'b', 'c', 'd']],
    ['a created workspace joins at the end, once', loaded, [ws('e'), ws('e')], [], ['a', 'b', 'c', 'd', 'e']],
    ['a created workspace that is pinned goes first', loaded, [ws('e')], [pin('workspace', 'e', 1)], ['e', 'a', 'b', 'c', 'd']],
  ] as const)('%s', (_case, list, created, pins, expected) => {
    const shown = pinned_first(created.reduce(with_appended, [...list]), 'workspace', (item) => item.id, pins);
    expect(shown.map((item) => item.id)).toEqual(expected);
  });
});

describe('the notify tail', () => {
  it.each([
    ['150 unread of which 3 mentions', 150, 3, 'all', { unreadText: '99+', mentions: 3, bell: null, label: 'Упоминания: 3, Непрочитано: 147' }],
    ['exactly 99 plain', 99, 0, 'all', { unreadText: '99', mentions: 0, bell: null, label: 'Непрочитано: 99' }],
    ['only mentions', 4, 4, 'all', { unreadText: null, mentions: 4, bell: null, label: 'Упоминания: 4' }],
    ['more mentions than unread', 2, 5, 'all', { unreadText: null, mentions: 5, bell: null, label: 'Упоминания: 5' }],
    ['nothing, with bad numbers', Number.NaN, -3, 'all', { unreadText: null, mentions: 0, bell: null, label: '' }],
    ['mentions-only mode', 0, 0, 'mentions', { unreadText: null, mentions: 0, bell: { icon: '/icons/bell-dot.svg', label: 'Уведомления: только @упоминания' }, label: '' }],
    ['silenced', 7, 0, 'none', { unreadText: '7', mentions: 0, bell: { icon: '/icons/bell-off.svg', label: 'Уведомления выключены' }, label: 'Непрочитано: 7' }],
  ] as const)('%s', (_case, unread, mentions, mode, expected) => {
    expect(notify_tail_model(unread, mentions, mode)).toEqual(expected);
  });

  it('sums the unread counts of the collapsed section, skipping bad values', () => {
    expect(unread_sum([ws('a', { unread_count: 3 }), ws('b', { unread_count: Number.NaN }), ws('c', { unread_count: 150 })])).toBe(153);
  });
});

describe('the bottom bar', () => {
  const fav = ws('fav');
  it.each([
    ['busy: nothing', 'fav', fav, true, { kind: 'ignore' }],
    ['no favourite: the picker', null, null, false, { kind: 'open-picker' }],
    ['record loaded: open it', 'fav', fav, false, { kind: 'choose', workspace: fav }],
    ['record of an older favourite: load again', 'other', fav, false, { kind: 'load' }],
    ['no record yet: load', 'fav', null, false, { kind: 'load' }],
  ] as const)('a tap on the favourite, %s', (_case, id, record, busy, expected) => {
    expect(favourite_tap(id, record, busy)).toEqual(expected);
  });

  it.each([
    ['the picker open wins', { isPickerOpen: true, tab: 'chats', favouriteId: 'f', workspaceOnScreen: null }, 'favourite'],
    ['the chats tab', { isPickerOpen: false, tab: 'chats', favouriteId: 'f', workspaceOnScreen: 'f' }, 'chats'],
    ['the favourite on screen', { isPickerOpen: false, tab: 'workspaces', favouriteId: 'f', workspaceOnScreen: 'f' }, 'favourite'],
    ['another workspace on screen', { isPickerOpen: false, tab: 'workspaces', favouriteId: 'f', workspaceOnScreen: 'g' }, 'workspaces'],
    ['no favourite, nothing on screen', { isPickerOpen: false, tab: 'workspaces', favouriteId: null, workspaceOnScreen: null }, 'workspaces'],
  ] as const)('the active item: %s', (_case, input, expected) => {
    expect(active_bottom_item(input)).toBe(expected);
  });

  it.each([
    ['Команда', 'Команда'],
    ['ровно14символ', 'ровно14символ'],
    ['четырнадцать14', 'четырнадцать14'],
    ['пятнадцать_букв', 'пятнадцать_бу…'],
    ['👩‍💻👩‍💻', '👩‍💻👩‍💻'],
  ])('cuts the favourite name %s to %s', (name, label) => {
    expect(favourite_name_label(name)).toBe(label);
  });
});
