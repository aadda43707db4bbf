// A bare page that runs the real-time channel the way the app does, minus the screens: the
// election, the socket, the tab relay and the router, against the local service.
import {
  RealtimeChannel,
  browser_election_env,
  install_frame_router_deps,
  page_tab_channel,
  realtime_socket_url,
  route_frame,
  type RealtimeFrame,
} from '../../../src/realtime';
import { is_desktop_shell } from '../../../src/shell';
import { fake_router_deps } from '../../../src/realtime/testing/fakeRouterDeps';

declare global {
  interface Window {
    rt: {
      channel: RealtimeChannel;
      routed: RealtimeFrame[];
      boot: Array<[string, string, string]>;
      sends: Array<{ at: number; type: string; ok: boolean }>;
      startChatter(type: string, everyMs: number): void;
      stopChatter(): void;
      state(): { conn: string; authenticated: boolean; socketLoggedIn: boolean; isWsLeader: boolean };
    };
    rtReady: boolean;
    /** Set before the script runs where the page has no query of its own (inside the host). */
    __rtConfig?: { service: string; user: string; token: string };
  }
}

const params = new URLSearchParams(location.search);
const config = window.__rtConfig ?? {
  service: params.get('service') ?? '',
  user: params.get('user') ?? '',
  token: params.get('token') ?? '',
};
const service = config.service;
const userId = config.user;
const token = config.token;

const routed: RealtimeFrame[] = [];
const boot: Array<[string, string, string]> = [];
const sends: Array<{ at: number; type: string; ok: boolean }> = [];

const channel: RealtimeChannel = new RealtimeChannel({
  address: () => realtime_socket_url(service, '4.2.18'),
  // The desktop host's one page leads without asking for the lock.
  electionEnv: browser_election_env(is_desktop_shell),
  channel: page_tab_channel(),
  coordinator: {
    now: () => Date.now(),
    setTimeout: (fn, ms) => window.setTimeout(fn, ms),
    clearTimeout: (handle) => window.clearTimeout(handle as number),
    setBoot: (item, status, detail) => boot.push([item, status, detail]),
    hideBoot: () => undefined,
  },
  routeFrame: async (frame) => {
    routed.push(frame);
    await route_frame(frame);
  },
  followerHideDelayMs: () => 900,
});

install_frame_router_deps(
  fake_router_deps({
    getIdentityRow: () => ({ userId }),
    getToken: () => token,
    isWsLeader: () => channel.getSnapshot().isWsLeader,
    sendRealtimeCommand: (type, payload, id) => channel.sendRealtimeCommand(type, payload, id),
    dispatchRelay: (action) => channel.store.dispatch(action),
    setBoot: (item, status, detail) => boot.push([item, status, detail]),
    hideBoot: () => undefined,
  }),
);

let chatter: number | null = null;

window.rt = {
  channel,
  routed,
  boot,
  sends,
  startChatter(type, everyMs) {
    if (chatter !== null) window.clearInterval(chatter);
    chatter = window.setInterval(() => {
      sends.push({ at: Date.now(), type, ok: channel.sendRealtimeCommand(type, {}) });
    }, everyMs);
  },
  stopChatter() {
    if (chatter !== null) window.clearInterval(chatter);
    chatter = null;
  },
  state() {
    return { ...channel.store.getState(), isWsLeader: channel.getSnapshot().isWsLeader };
  },
};
channel.start();
window.rtReady = true;
