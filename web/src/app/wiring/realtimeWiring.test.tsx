// @vitest-environment jsdom
// The channel wired to the real sign-in provider and chat state: the login answers with the
// signed-in identity and stored token, auth.ok reaches the boot checklist, and a rejected token
// ends the session and the socket.
import { act, cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ChatProvider } from '../../messaging';
import { useRealtime, type RealtimeContextValue } from '../../realtime';
import { fake_socket_env } from '../../realtime/testing/fakeWebSocket';
import { solo_election_env } from '../../realtime/testing/soloElection';
import { clear_session_token, get_session_token, set_session_token } from '../../session';
import { AuthProvider, useAuth, type AuthContextValue } from '../../session/auth';
import { ann, make_env } from '../../session/auth/fakeAuthEnvironment';
import { SessionResetProvider } from '../../shell';
import { HIDE_BOOT_AFTER_AUTH_MS } from '../../realtime/router';
import { AppRealtimeProvider } from './realtimeWiring';

afterEach(() => {
  cleanup();
  clear_session_token();
  vi.unstubAllGlobals();
});

function render_signed_in(sockets: ReturnType<typeof fake_socket_env>) {
  set_session_token('T-ann');
  const t = make_env({ stored: ann, token: 'T-ann' });
  const seen = {} as { auth: AuthContextValue; realtime: RealtimeContextValue };
  function Probe() {
    seen.auth = useAuth();
    seen.realtime = useRealtime();
    return null;
  }
  const view = render(
    <SessionResetProvider>
      <AuthProvider environment={t.env}>
        <AppRealtimeProvider
          environment={{
            electionEnv: solo_election_env(),
            channel: null,
            socketEnv: sockets,
            address: () => 'ws://svc/ws?cv=4.2.18',
          }}
        >
          <ChatProvider>
            <Probe />
          </ChatProvider>
        </AppRealtimeProvider>
      </AuthProvider>
    </SessionResetProvider>,
  );
  return { seen, view, env: t.env };
}

async function log_in(sockets: ReturnType<typeof fake_socket_env>, count: number) {
  await waitFor(() => expect(sockets.sockets).toHaveLength(count), { timeout: 10_000 });
  const ws = sockets.last();
  act(() => ws.serverOpen());
  act(() => ws.receiveFrame('auth.challenge', { nonce: 'AAAA' }));
  await waitFor(() => expect(ws.sentFrames().map((f) => f.type)).toContain('auth.response'));
  act(() => ws.receiveFrame('auth.ok', { contacts: [], incoming_contact_requests: [], avatar: null, avatar_url: null }));
  return ws;
}

describe('app wiring of the real-time channel', () => {
  it('logs in with the signed-in identity, and a rejected token closes the socket', async () => {
    const sockets = fake_socket_env();
    const { seen } = render_signed_in(sockets);

    await waitFor(() => expect(sockets.sockets).toHaveLength(1));
    const ws = sockets.last();
    act(() => ws.serverOpen());
    act(() => ws.receiveFrame('auth.challenge', { nonce: 'AAAA' }));
    await waitFor(() => expect(ws.sentFrames().map((f) => f.type)).toContain('auth.response'));
    expect(ws.sentFrames().find((f) => f.type === 'auth.response')!.payload).toEqual({ user_id: 'u-ann', access_token: 'T-ann' });

    act(() => ws.receiveFrame('auth.ok', { contacts: [], incoming_contact_requests: [], avatar: null, avatar_url: null }));
    await waitFor(() => expect(seen.realtime.socketLoggedIn).toBe(true));
    expect(seen.realtime.authenticated).toBe(true);
    expect(seen.auth.bootItems.find((item) => item.key === 'auth')?.detail).toBe('session verified');

    act(() => ws.receiveFrame('sys.error', { code: 'AUTH_INVALID_TOKEN', message: 'invalid token' }));
    await waitFor(() => expect(ws.closeCalls).toContainEqual({ code: 1000, reason: 'client_disconnect' }));
    expect(get_session_token()).toBeNull();
    expect(seen.realtime.conn).toBe('disconnected');
  });

  it('reports the platform once per authentication of the socket, again after a reconnect', async () => {
    const reports: Array<{ url: string; init: RequestInit }> = [];
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string, init: RequestInit = {}) => {
        if (String(url).endsWith('/api/client/platform')) reports.push({ url: String(url), init });
        return new Response('{}', { status: 200 });
      }),
    );
    const sockets = fake_socket_env();
    const { seen } = render_signed_in(sockets);
    const first = await log_in(sockets, 1);
    await waitFor(() => expect(reports).toHaveLength(1));
    const headers = new Headers(reports[0].init.headers);
    expect(reports[0].init.method).toBe('POST');
    expect(headers.get('Authorization')).toBe('Bearer T-ann');
    expect(headers.get('Content-Type')).toBe('application/json');
    expect(JSON.parse(String(reports[0].init.body))).toEqual({ platform: 'web' });

    // Frames on the same authenticated socket report nothing more.
    act(() => first.receiveFrame('contacts.list', { contacts: [] }));
    expect(reports).toHaveLength(1);

    act(() => first.serverClose(1006));
    await waitFor(() => expect(seen.realtime.socketLoggedIn).toBe(false));
    await log_in(sockets, 2);
    await waitFor(() => expect(reports).toHaveLength(2));
    expect(JSON.parse(String(reports[1].init.body))).toEqual({ platform: 'web' });
  });

  it('hides the boot screen a moment after login, and never once the page has let go of the router', async () => {
    const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
    const staying = fake_socket_env();
    const { env: stayingEnv } = render_signed_in(staying);
    await log_in(staying, 1);
    await waitFor(() => expect(stayingEnv.boot.clearAfterUpdateLoad).toHaveBeenCalled(), { timeout: HIDE_BOOT_AFTER_AUTH_MS + 2_000 });
    cleanup();

    const leaving = fake_socket_env();
    const { env: leavingEnv, view } = render_signed_in(leaving);
    await log_in(leaving, 1);
    view.unmount();
    await pause(HIDE_BOOT_AFTER_AUTH_MS + 300);
    expect(leavingEnv.boot.clearAfterUpdateLoad).not.toHaveBeenCalled();
  });
});
