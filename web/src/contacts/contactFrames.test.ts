import { describe, expect, it, vi } from 'vitest';
import type { RealtimeFrame } from '../realtime';
import { contact_frame_handlers, type ContactFrameEnv } from './contactFrames';

function fake_env(isLeader = true) {
  const calls: string[] = [];
  const env: ContactFrameEnv = {
    replaceStoredContacts: vi.fn(async (contacts) => void calls.push(`replace ${contacts.map((c: { user_id: string }) => c.user_id).join(',')}`)),
    putContact: vi.fn(async (contact) => void calls.push(`put ${contact.user_id}`)),
    refreshContacts: vi.fn(async () => void calls.push('refresh')),
    mergeIncoming: (requests) => void calls.push(`merge ${JSON.stringify(requests)}`),
    removeIncoming: (userId) => void calls.push(`remove-incoming ${userId}`),
    setPresence: (userId, status) => void calls.push(`presence ${userId} ${status}`),
    notifyContactsChanged: () => void calls.push('notify'),
    isWsLeader: () => isLeader,
    send: (type) => void calls.push(`send ${type}`),
  };
  return { env, calls };
}

const frame = {} as RealtimeFrame;

type Case = [string, 'contacts.list' | 'contacts.request_notify' | 'contacts.accepted' | 'presence.update', Record<string, unknown>, string[], boolean?];

const cases: Case[] = [
  [
    'a list replaces the stored contacts, merges requests and tells the other tabs',
    'contacts.list',
    { contacts: [{ user_id: 'u-1', username: 'anna' }, { username: 'no id' }], incoming_contact_requests: [{ from_id: 'u-2', username: 'b' }] },
    ['replace u-1', 'refresh', 'merge [{"from_id":"u-2","username":"b"}]', 'notify'],
  ],
  ['an empty list empties the store', 'contacts.list', { contacts: [], incoming_contact_requests: [] }, ['replace ', 'refresh', 'merge []', 'notify']],
  ['a list that is no array leaves the store alone', 'contacts.list', { contacts: { user_id: 'u-1' } }, ['refresh', 'notify']],
  ['a request notice joins the incoming requests', 'contacts.request_notify', { from_id: 'u-3', username: 'vera' }, ['merge [{"from_id":"u-3","username":"vera"}]']],
  ['an accepted contact is stored and leaves the requests', 'contacts.accepted', { contact: { user_id: 'u-3', username: 'vera' } }, ['put u-3', 'remove-incoming u-3', 'refresh', 'notify']],
  ['an accepted record without a usable id is dropped', 'contacts.accepted', { contact: { user_id: '' } }, []],
  ['presence is recorded', 'presence.update', { user_id: 'u-1', status: 'typing' }, ['presence u-1 typing']],
  ['an unknown status is dropped', 'presence.update', { user_id: 'u-1', status: '<script>' }, []],
  ['offline in the owning tab asks for the fresh list', 'presence.update', { user_id: 'u-1', status: 'offline' }, ['presence u-1 offline', 'send contacts.list']],
  ['offline in another tab sends nothing', 'presence.update', { user_id: 'u-1', status: 'offline' }, ['presence u-1 offline'], false],
];

describe('contact frames', () => {
  it.each(cases)('%s', async (_name, type, payload, expected, isLeader = true) => {
    const { env, calls } = fake_env(isLeader);
    const handler = contact_frame_handlers(env)[type] as (p: unknown, f: RealtimeFrame) => unknown;
    await handler(payload, frame);
    expect(calls).toEqual(expected);
  });
});
