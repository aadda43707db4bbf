// @vitest-environment jsdom
// The app as it starts, with its own features: every frame the service sends has the part that
// owns its meaning registered, but for the frames of parts this build does not have yet.
import 'fake-indexeddb/auto';
import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { frame_owners, ROUTER_FRAME_TYPES, SERVER_FRAME_TYPES } from '../realtime';
import { RootProviders } from './RootProviders';

/** Each with the part that will own it; remove a type here when its part registers it. */
const NOT_BUILT_YET: Record<string, string> = {
  'call.relay': 'calls',
  'call.unavailable': 'calls',
  'call.ended': 'calls',
};

afterEach(cleanup);

describe('the composed app', () => {
  it('has an owner for every frame but the router\'s own and those of parts not built yet', () => {
    render(<RootProviders>{null}</RootProviders>);
    const owned = frame_owners();
    const unowned = SERVER_FRAME_TYPES.filter((type) => !owned.has(type as never) && !(ROUTER_FRAME_TYPES as readonly string[]).includes(type));
    expect(unowned.sort()).toEqual(Object.keys(NOT_BUILT_YET).sort());
  });
});
