// The workspace client as the app runs it, minus the screens: the real socket and router, the
// list scheduler with its live notice, the workspace list, the paged topics of one workspace,
// personal pins and the server-kept preferences, against the local service that serves this page.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { createRoot } from 'react-dom/client';
import { RealtimeChannel, browser_election_env, install_frame_router_deps, page_tab_channel, realtime_socket_url, route_frame } from '../../../src/realtime';
import { fake_router_deps } from '../../../src/realtime/testing/fakeRouterDeps';
import { set_session_token } from '../../../src/session';
import { PreferencesStateProvider, usePreferences } from '../../../src/settings';
import * as workspaces from '../../../src/workspaces';
import { PinsStateProvider, useWorkspaceListSync } from '../../../src/workspaces/testing/workspaceClient';
import type { PageApi } from './pageApi';

const params = new URLSearchParams(location.search);
const userId = params.get('user') ?? '';
set_session_token(params.get('token') ?? '');

const channel = new RealtimeChannel({
  address: () => realtime_socket_url(location.origin, '4.2.18'),
  electionEnv: browser_election_env(() => false),
  channel: page_tab_channel(),
  coordinator: {
    now: () => Date.now(),
    setTimeout: (fn, ms) => window.setTimeout(fn, ms),
    clearTimeout: (handle) => window.clearTimeout(handle as number),
    setBoot: () => undefined,
    hideBoot: () => undefined,
  },
  routeFrame: async (frame) => {
    frames.push(frame.type);
    await route_frame(frame);
  },
  followerHideDelayMs: () => 900,
});
const frames: string[] = [];

install_frame_router_deps(
  fake_router_deps({
    getIdentityRow: () => ({ userId }),
    getToken: () => params.get('token'),
    isWsLeader: () => channel.getSnapshot().isWsLeader,
    sendRealtimeCommand: (type, payload, id) => channel.sendRealtimeCommand(type, payload, id),
    dispatchRelay: (action) => channel.store.dispatch(action),
  }),
);

const page: PageApi = {
  ready: false,
  state: { authenticated: false, workspaces: [], workspacesError: '', topics: [], pinnedTopicIds: [], topicsError: '', pins: [], preferences: null, frames },
  api: workspaces,
  openWorkspace: () => undefined,
  setTopicPinned: async () => undefined,
  togglePin: async () => undefined,
  setHotWorkspaceId: async () => undefined,
  async raw(method, path, body) {
    const res = await fetch(path, {
      method,
      headers: { Authorization: `Bearer ${params.get('token')}`, ...(body === undefined ? {} : { 'Content-Type': 'application/json' }) },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await res.text();
    return { status: res.status, body: text ? JSON.parse(text) : null };
  },
};
window.wsPage = page;

function Probe() {
  useWorkspaceListSync();
  const [workspaceId, setWorkspaceId] = useState<string | null>(null);
  const list = workspaces.useWorkspaceList(userId);
  const topics = workspaces.useTopicPages(workspaceId, null);
  const pins = workspaces.usePins();
  const preferences = usePreferences();
  page.state = {
    ...page.state,
    workspaces: list.workspaces,
    workspacesError: list.error,
    topics: topics.displayTopics,
    pinnedTopicIds: topics.pinnedIds,
    topicsError: topics.error,
    pins: pins.pins,
    preferences: preferences.preferences,
  };
  page.openWorkspace = setWorkspaceId;
  page.setTopicPinned = topics.setTopicPinned;
  page.togglePin = pins.togglePin;
  page.setHotWorkspaceId = preferences.setHotWorkspaceId;
  useEffect(() => {
    page.ready = true;
  }, []);
  return null;
}

function Harness() {
  const authenticated = useSyncExternalStore(channel.store.subscribe, () => channel.store.getState().authenticated);
  page.state = { ...page.state, authenticated };
  return (
    <PinsStateProvider userId={userId} authenticated={authenticated}>
      <PreferencesStateProvider userId={userId} authenticated={authenticated}>
        <Probe />
      </PreferencesStateProvider>
    </PinsStateProvider>
  );
}

createRoot(document.getElementById('root')!).render(<Harness />);
channel.start();
