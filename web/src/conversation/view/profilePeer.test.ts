// @vitest-environment jsdom
import { renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { ContactsSource } from '../sidebar/sidebarTypes';
import { profile_peer_of, remember_peer } from './profilePeer';
import { useHeaderPeer } from './useHeaderPeer';

const contacts = [{ user_id: 'c1', username: 'vera', created_at: null, last_seen_at: null }];
const members = [{ userId: 'm1', username: 'oleg', avatar: null }];

const source = (rows = contacts): ContactsSource => ({
  contacts: rows,
  incomingRequests: [],
  presence: {},
  unreadCounts: {},
  sendContactRequest: () => undefined,
  acceptContactRequest: () => undefined,
  removeContact: async () => undefined,
});

describe('whose profile opens', () => {
  it.each([
    ['a contact', 'c1', 'vera'],
    ['a member of the workspace', 'm1', 'oleg'],
    ['nobody the user knows', 'x9', null],
  ])('%s', (_, userId, username) => {
    expect(profile_peer_of(userId, contacts, members)?.username ?? null).toBe(username);
  });
});

describe('the header of a direct chat with someone who is not a contact', () => {
  it('shows "…" until a profile opened the chat, then the name the profile had, and a contact\'s own row first', () => {
    const stranger = '00000000-aaaa-4aaa-8aaa-000000000077';
    expect(renderHook(() => useHeaderPeer(stranger, source())).result.current.label).toBe('…');
    remember_peer({ userId: stranger, username: 'oleg', avatar: null });
    const remembered = renderHook(() => useHeaderPeer(stranger, source())).result.current;
    expect([remembered.label, remembered.displayName, remembered.username]).toEqual(['@oleg', 'oleg', 'oleg']);
    const asContact = renderHook(() => useHeaderPeer(stranger, source([{ user_id: stranger, username: 'oleg_new', created_at: null, last_seen_at: null }])));
    expect(asContact.result.current.label).toBe('@oleg_new');
  });
});
