// @vitest-environment jsdom
import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SessionResetProvider, useSessionResetRegistry, type SessionResetRegistry } from '../shell';
import { connection_quality } from './connectionQuality';
import { RealtimeProvider, useRealtime, type RealtimeContextValue } from './RealtimeProvider';
import { solo_election_env } from './testing/soloElection';
import { fake_socket_env } from './testing/fakeWebSocket';
import { no_login } from './testing/noLogin';

describe('connection_quality', () => {
  it.each([
    [false, null, null, 'offline'],
    [true, null, null, 'good'],
    [true, 1999, null, 'good'],
    [true, 2000, null, 'slow'],
    [true, 10, { effectiveType: '2g' }, 'slow'],
    [true, 10, { effectiveType: '4g', rtt: 800 }, 'slow'],
    [true, 10, { effectiveType: '4g', rtt: 799 }, 'good'],
  ] as const)('open %s, rtt %s, network %j → %s', (open, rtt, network, expected) => {
    expect(connection_quality(open, rtt, network)).toBe(expected);
  });
});

describe('RealtimeProvider', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('names itself when used outside the provider', () => {
    const Probe = () => {
      useRealtime();
      return null;
    };
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => render(<Probe />)).toThrow('useRealtime outside RealtimeProvider');
  });

  it('leads alone in a single-page host, and logout closes the socket with 1000 and resets the relay', async () => {
    const socketEnv = fake_socket_env();
    let seen: RealtimeContextValue | null = null;
    let registry: SessionResetRegistry | null = null;
    const Probe = () => {
      seen = useRealtime();
      registry = useSessionResetRegistry();
      return null;
    };
    const tree = (active: boolean) => (
      <SessionResetProvider>
        <RealtimeProvider
          isSessionActive={active}
          login={no_login()}
          environment={{
            electionEnv: solo_election_env(),
            channel: null,
            socketEnv,
            address: () => 'ws://svc/ws?cv=4.2.18',
          }}
        >
          <Probe />
        </RealtimeProvider>
      </SessionResetProvider>
    );
    const view = render(tree(false));
    expect(socketEnv.sockets).toHaveLength(0);
    expect(seen!.conn).toBe('disconnected');

    view.rerender(tree(true));
    expect(socketEnv.sockets).toHaveLength(1);
    expect(seen!.isWsLeader).toBe(true);
    act(() => socketEnv.last().serverOpen());
    expect(seen!.conn).toBe('open');
    expect(seen!.sendRealtimeCommand('msg.send', {})).toBe(false); // not logged in yet

    await act(() => registry!.trigger());
    expect(socketEnv.last().closeCalls).toEqual([{ code: 1000, reason: 'client_disconnect' }]);
    expect(seen!.conn).toBe('disconnected');
    expect(seen!.authenticated).toBe(false);
    view.unmount();
  });
});
