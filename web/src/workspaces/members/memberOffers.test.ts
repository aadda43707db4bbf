import { describe, expect, it } from 'vitest';
import { add_member_offer, member_row_offers } from './memberOffers';

describe('what the member dialog offers', () => {
  // actor, row role, [role switch, removal]
  it.each([
    ['owner', 'member', [true, true]],
    ['owner', 'admin', [true, true]],
    ['owner', 'owner', [false, false]],
    ['owner', 'bot', [false, false]],
    ['admin', 'member', [false, true]],
    ['admin', 'admin', [false, false]],
    ['admin', 'owner', [false, false]],
    ['admin', 'bot', [false, false]],
    ['member', 'member', [false, false]],
    ['member', 'admin', [false, false]],
    ['bot', 'member', [false, false]],
    [null, 'member', [false, false]],
  ])('%s on a %s row', (actor, row, [changeRole, remove]) => {
    expect(member_row_offers(actor, { role: row })).toEqual({ changeRole, remove });
  });

  it.each([
    ['owner', { canAdd: true, roles: ['member', 'admin'] }],
    ['admin', { canAdd: true, roles: ['member'] }],
    ['member', { canAdd: false, roles: [] }],
    [undefined, { canAdd: false, roles: [] }],
  ])('the add form for %s', (actor, offer) => {
    expect(add_member_offer(actor)).toEqual(offer);
  });
});
