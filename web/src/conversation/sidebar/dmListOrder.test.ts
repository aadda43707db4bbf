import { describe, expect, it } from 'vitest';
import { dm_list_order, normalize_contact_name } from './dmListOrder';
import type { SidebarContact, SidebarPreview } from './sidebarTypes';

const contact = (username: string, created_at: SidebarContact['created_at'] = null): SidebarContact => ({ user_id: `u-${username}`, username, created_at });
const preview = (created_at: number): SidebarPreview => ({ plaintext: '{}', created_at, from_id: 'x' });

function order(contacts: SidebarContact[], previews: Record<string, number>, pins: Record<string, number> = {}) {
  const map = new Map(Object.entries(previews).map(([name, at]) => [`u-${name}`, preview(at)]));
  return dm_list_order(contacts, map, (id) => pins[id.slice(2)] ?? null).map((c) => c.username);
}

describe('the chats order', () => {
  it.each([
    ['by the newest message first', [contact('ann'), contact('bob'), contact('cat')], { ann: 10, bob: 30, cat: 20 }, {}, ['bob', 'cat', 'ann']],
    [
      'a contact without messages by its creation time',
      [contact('ann'), contact('new', '1970-01-01T00:00:00.025Z'), contact('cat')],
      { ann: 10, cat: 30 },
      {},
      ['cat', 'new', 'ann'],
    ],
    ['an unreadable creation time as 0, ties by name', [contact('zed', 'вчера'), contact('abe', undefined), contact('kim', 5)], {}, {}, ['kim', 'abe', 'zed']],
    ['a pinned contact on top', [contact('ann'), contact('bob'), contact('cat')], { ann: 10, bob: 30, cat: 20 }, { ann: 100 }, ['ann', 'bob', 'cat']],
    ['a second pin under the first', [contact('ann'), contact('bob'), contact('cat')], { ann: 10, bob: 30, cat: 20 }, { cat: 200, ann: 100 }, ['ann', 'cat', 'bob']],
  ])('%s', (_name, contacts, previews, pins, expected) => {
    expect(order(contacts, previews, pins)).toEqual(expected);
  });
});

describe('a name typed into the add form', () => {
  it.each([
    ['  Anna_K ', 'anna_k'],
    ['<script>x</script>', 'scriptxscript'],
    ['../../etc', 'etc'],
    ['анна', null],
    ['', null],
    ['a'.repeat(17), null],
    ['a'.repeat(16), 'a'.repeat(16)],
  ])('%j becomes %j', (typed, name) => {
    expect(normalize_contact_name(typed)).toBe(name);
  });
});
