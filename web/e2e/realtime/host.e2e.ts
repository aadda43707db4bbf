// The real-time channel inside the real desktop host: its one page leads without a lock and
// the socket logs in from the host's local origin.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchHost, LOCAL_ORIGIN, type HostHandle } from '../support/host';
import { startLocalService, type LocalService } from '../support/localService';
import { buildRealtimeScript } from './testPage';

let service: LocalService;
let host: HostHandle;
let script: string;
let user: { user_id: string; token: string };

beforeAll(async () => {
  [service, script] = await Promise.all([startLocalService({ testMode: true }), buildRealtimeScript()]);
  const seeded = await service.control<{ users: Array<{ user_id: string; token: string }> }>('/__test/seed', {
    users: [{ username: 'rt_host', email: 'rt_host@example.test' }],
  });
  user = seeded.users[0];
  host = await launchHost();
  await host.page.waitFor(() => document.readyState === 'complete');
});
afterAll(async () => {
  await host?.stop();
  await service?.stop();
});

describe('real-time channel in the desktop host', () => {
  it('leads alone and logs in from the local origin', async () => {
    expect(await host.page.evaluate(() => location.origin)).toBe(LOCAL_ORIGIN);
    await host.page.evaluate(`window.__rtConfig = ${JSON.stringify({ service: service.origin, user: user.user_id, token: user.token })}`);
    await host.page.evaluate(script);
    await host.page.waitFor(() => window.rt?.state().socketLoggedIn === true, { timeoutMs: 20_000 });
    expect(await host.page.evaluate(() => window.rt.state())).toMatchObject({ isWsLeader: true, conn: 'open', authenticated: true });
    const lockNames = await host.page.evaluate(async () => {
      const snapshot = await navigator.locks.query();
      return [...(snapshot.held ?? []), ...(snapshot.pending ?? [])].map((lock) => lock.name);
    });
    expect(lockNames).not.toContain('quen-ws-leader');

    const log = await service.control<{ frames: Array<{ type: string }> }>(`/__test/ws/received?user_id=${user.user_id}`, undefined, 'GET');
    expect(log.frames.map((f) => f.type)).toContain('auth.response');
  });
});
