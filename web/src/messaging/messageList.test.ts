import { describe, expect, it } from 'vitest';
import { chat_reducer } from './chatState';
import { initial_chat_state, type ChatAction, type ChatState } from './chatTypes';
import { compare_rows } from './ordering';
import type { LocalMessageRow } from './types';

const row = (id: string, created_at: number, text = id): LocalMessageRow => ({ id, peerId: 'p', from_id: 'p', to_id: 'me', created_at, plaintext: text });
const shown = (...messages: LocalMessageRow[]): ChatState => ({ ...initial_chat_state, messages });
const prepend = (messages: LocalMessageRow[]): ChatAction => ({ type: 'prepend-messages', messages, hasMoreOlder: true });
const ids = (state: ChatState) => state.messages.map((m) => `${m.id}@${m.created_at}:${m.plaintext}`);

// What the list must be after each action, written the slow and obvious way.
function expected(list: LocalMessageRow[], action: ChatAction): LocalMessageRow[] {
  const sorted = (rows: LocalMessageRow[]) => [...rows].sort(compare_rows);
  switch (action.type) {
    case 'upsert-message':
      return sorted([...list.filter((m) => m.id !== action.message.id), action.message]);
    case 'replace-message-id':
      return sorted([...list.filter((m) => m.id !== action.oldId && m.id !== action.message.id), action.message]);
    case 'remove-message':
      return list.filter((m) => m.id !== action.messageId);
    case 'set-messages':
      return action.messages;
    case 'patch-message':
      return list.map((m) => (m.id === action.messageId ? { ...m, ...action.patch } : m));
    case 'prepend-messages': {
      const known = new Set(list.map((m) => m.id));
      const added = action.messages.filter((m) => !known.has(m.id) && (known.add(m.id), true));
      return sorted([...list, ...added]);
    }
    default:
      throw new Error(`not a list action: ${action.type}`);
  }
}

describe('the shown list keeps its order and each id once', () => {
  it.each<[string, ChatState, ChatAction, string[]]>([
    ['an arriving message goes in its place', shown(row('a', 1), row('c', 3)), { type: 'upsert-message', message: row('b', 2) }, ['a@1:a', 'b@2:b', 'c@3:c']],
    ['a newer copy moves the row', shown(row('a', 1), row('b', 2), row('c', 3)), { type: 'upsert-message', message: row('a', 9, 'server') }, ['b@2:b', 'c@3:c', 'a@9:server']],
    ['a newer copy at the same time stays in place', shown(row('a', 1), row('b', 2), row('c', 3)), { type: 'upsert-message', message: row('b', 2, 'read') }, ['a@1:a', 'b@2:read', 'c@3:c']],
    ['a newest message goes last', shown(row('a', 1), row('b', 2)), { type: 'upsert-message', message: row('c', 3) }, ['a@1:a', 'b@2:b', 'c@3:c']],
    ['a server id equal to the local one', shown(row('a', 1), row('x', 2)), { type: 'replace-message-id', oldId: 'x', message: row('x', 5, 'srv') }, ['a@1:a', 'x@5:srv']],
    ['equal times sort by id code units', shown(row('b', 5)), { type: 'upsert-message', message: row('B', 5) }, ['B@5:B', 'b@5:b']],
    [
      'a page older than everything shown goes in front, its repeated id once',
      shown(row('c', 3)),
      prepend([row('b', 2), row('a', 1), row('b', 2, 'again')]),
      ['a@1:a', 'b@2:b', 'c@3:c'],
    ],
    [
      'a shown row wins over the page copy at the same place',
      shown(row('b', 2, 'shown'), row('c', 3)),
      prepend([row('a', 1), row('b', 2, 'page')]),
      ['a@1:a', 'b@2:shown', 'c@3:c'],
    ],
    [
      'a shown row whose time changed since the page was read is not shown twice',
      shown(row('b', 10), row('x', 50, 'server time'), row('c', 60)),
      prepend([row('a', 1), row('x', 2, 'local time')]),
      ['a@1:a', 'b@10:b', 'x@50:server time', 'c@60:c'],
    ],
    [
      'ids that share their ends and length are told apart',
      shown(row('ab0yz', 50), row('ab1yz', 60)),
      prepend([row('ab2yz', 1), row('ab0yz', 2, 'page')]),
      ['ab2yz@1:ab2yz', 'ab0yz@50:ab0yz', 'ab1yz@60:ab1yz'],
    ],
    ['a page that reaches between shown rows is merged in', shown(row('b', 2), row('d', 4)), prepend([row('e', 5), row('a', 1), row('c', 3)]), ['a@1:a', 'b@2:b', 'c@3:c', 'd@4:d', 'e@5:e']],
    ['a page of shown rows only', shown(row('a', 1)), prepend([row('a', 1, 'page')]), ['a@1:a']],
    ['replacing a local id with the server one', shown(row('local', 1), row('b', 2), row('srv', 9)), { type: 'replace-message-id', oldId: 'local', message: row('srv', 3) }, ['b@2:b', 'srv@3:srv']],
  ])('%s', (_name, before, action, after) => {
    expect(ids(chat_reducer(before, action))).toEqual(after);
  });

  it('removing a row that is not shown returns the same state', () => {
    const state = shown(row('a', 1));
    expect(chat_reducer(state, { type: 'remove-message', messageId: 'zz' })).toBe(state);
  });

  it('never changes the list it was given', () => {
    const list = [row('a', 1), row('c', 3)];
    const frozen = Object.freeze([...list]) as LocalMessageRow[];
    for (const action of [{ type: 'upsert-message', message: row('b', 2) }, prepend([row('0', 0)]), { type: 'remove-message', messageId: 'a' }] as ChatAction[]) {
      chat_reducer(shown(...frozen), action);
    }
    expect(frozen).toEqual(list);
  });

  // Bursts of arriving copies (new rows, newer copies with other times, server ids replacing local
  // ones, receipts, removals, reloads) and pages of older rows overlapping what is shown, against the
  // obvious model. Now and then a change starts again from an older state, as a test or a
  // discarded render may: the list it is given must not have been disturbed by later changes.
  it.each([1, 2, 3, 4, 5, 6])('matches a full re-sort after random bursts and prepends (seed %i)', (seed) => {
    let state = seed * 48271;
    const random = (n: number) => {
      state = (state * 1103515245 + 12345) % 2147483648;
      // The low bits of this generator repeat quickly: take the high ones.
      return (state >>> 16) % n;
    };
    // Few ids and few times: the same id comes back often, and equal times need the id order.
    const id = () => [`m${random(40)}`, `ab${random(10)}yz`, `${random(5)}`][random(3)];
    const time = () => random(30);
    const history: Array<[ChatState, LocalMessageRow[]]> = [[shown(), []]];
    for (let step = 0; step < 400; step += 1) {
      let [chat, model] = random(10) === 0 ? history[random(history.length)] : history[history.length - 1];
      let action: ChatAction;
      const pick = random(12);
      if (pick < 5) action = { type: 'upsert-message', message: row(id(), time(), `v${step}`) };
      else if (pick === 10) action = { type: 'patch-message', messageId: id(), patch: { read: true, plaintext: `read ${step}` } };
      else if (pick === 11) action = { type: 'set-messages', messages: model.map((m) => ({ ...m })) };
      else if (pick < 6) action = { type: 'replace-message-id', oldId: id(), message: row(id(), time(), `r${step}`) };
      else if (pick < 7) action = { type: 'remove-message', messageId: id() };
      else action = prepend(Array.from({ length: random(8) }, () => row(id(), time(), `p${step}`)));
      chat = chat_reducer(chat, action);
      model = expected(model, action);
      expect(chat.messages).toEqual(model);
      history.push([chat, model]);
    }
  });
});
