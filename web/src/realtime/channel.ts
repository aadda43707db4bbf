// One running real-time channel of a signed-in page: the election, the leader's socket, the
// follower's clock and ticks, the tab channel and the page events that nudge the socket.
// RealtimeProvider runs one of these while an identity and a token are present.
import { random_uuid_v4, realtimeFrameSchema, type FramePayload, type RealtimeFrame } from './frames';
import { browser_network_info, connection_quality, type ConnectionQuality } from './connectionQuality';
import { TabLeaderElection, type ElectionEnv } from './election';
import { RelayCoordinator, RelayStore, type RelayCoordinatorDeps } from './relayCoordinator';
import {
  FOLLOWER_TICK_OPEN_MS,
  FOLLOWER_TICK_OTHER_MS,
  PRE_LOGIN_FRAME_TYPES,
  type RelayConn,
} from './relayModel';
import { RealtimeSocket, type SocketEnv } from './socket';
import type { SocketState } from './socketModel';
import { broadcast_tab, on_tab_message, type TabChannelLike, type TabSyncMessage } from './tabChannel';

export const NUDGE_DEBOUNCE_MS = 200;
/** Frames that prove the login of this tab's socket; other tabs learn of it from "ws-state". */
const LEADER_ONLY_FRAMES = new Set(['auth.challenge', 'auth.ok']);

export type RealtimeChannelOptions = {
  address(): string;
  electionEnv: ElectionEnv;
  channel: TabChannelLike | null;
  socketEnv?: SocketEnv;
  coordinator: Omit<RelayCoordinatorDeps, 'relay' | 'postCommand'>;
  routeFrame(frame: RealtimeFrame): Promise<void> | void;
  /** Hide delay for a follower whose leader reports authenticated (900 ms, 0 after an update reload). */
  followerHideDelayMs(): number;
  /** Page events; defaults to the window and document of the page. */
  page?: PageEvents;
};

export type PageEvents = {
  add(target: 'window' | 'document', type: string, listener: (event: Event) => void): void;
  remove(target: 'window' | 'document', type: string, listener: (event: Event) => void): void;
  isVisible(): boolean;
};

const browser_page_events: PageEvents = {
  add(target, type, listener) {
    const object = target === 'window' ? globalThis.window : globalThis.document;
    object?.addEventListener(type, listener);
  },
  remove(target, type, listener) {
    const object = target === 'window' ? globalThis.window : globalThis.document;
    object?.removeEventListener(type, listener);
  },
  isVisible: () => globalThis.document?.visibilityState !== 'hidden',
};

export type RealtimeSnapshot = {
  isWsLeader: boolean;
  rttMs: number | null;
  connectionQuality: ConnectionQuality;
};

export class RealtimeChannel {
  readonly store = new RelayStore();
  readonly coordinator: RelayCoordinator;
  private snapshot: RealtimeSnapshot = { isWsLeader: false, rttMs: null, connectionQuality: 'offline' };
  private readonly listeners = new Set<() => void>();
  private socket: RealtimeSocket | null = null;
  private socketCleanup: Array<() => void> = [];
  private releaseElection: (() => void) | null = null;
  private cleanups: Array<() => void> = [];
  private followerTick: unknown = null;
  private nudgeTimer: unknown = null;
  private lastPosted = '';
  private running = false;
  private readonly page: PageEvents;

  constructor(private readonly options: RealtimeChannelOptions) {
    this.page = options.page ?? browser_page_events;
    this.coordinator = new RelayCoordinator({
      ...options.coordinator,
      relay: this.store,
      postCommand: (command) => broadcast_tab({ type: 'ws-command', ...command }, options.channel),
    });
  }

  getSnapshot = (): RealtimeSnapshot => this.snapshot;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  get client(): RealtimeSocket | null {
    return this.socket;
  }

  start(): void {
    if (this.running) return;
    this.running = true;
    this.cleanups.push(on_tab_message((message) => this.handle_tab_message(message), this.options.channel));
    this.cleanups.push(this.store.subscribe(() => this.post_state_if_changed()));
    this.listen('document', 'visibilitychange', () => {
      if (this.page.isVisible()) this.schedule_nudge();
    });
    this.listen('window', 'pageshow', (event) => {
      if ((event as PageTransitionEvent).persisted) this.schedule_nudge();
    });
    this.listen('window', 'online', () => {
      this.coordinator.dispatch({ kind: 'network-online', now: this.now() });
      this.update_quality();
    });
    this.listen('window', 'offline', () => this.update_quality());
    this.listen('window', 'quen-app-resume', () => {
      if (!this.snapshot.isWsLeader) return;
      this.coordinator.dispatch({ kind: 'app-resume', now: this.now() });
      this.send_presence('foreground');
    });
    this.listen('window', 'quen-app-pause', () => {
      if (this.snapshot.isWsLeader) this.send_presence('background');
    });
    const network = browser_network_info();
    if (network?.addEventListener) {
      const onChange = () => this.update_quality();
      network.addEventListener('change', onChange);
      this.cleanups.push(() => network.removeEventListener?.('change', onChange));
    }
    this.releaseElection = TabLeaderElection((isLeader) => this.handle_leadership(isLeader), this.options.electionEnv);
    // Every tab starts as a follower; the election reports only changes.
    if (!this.snapshot.isWsLeader) this.start_follower();
  }

  /** Ends the channel: leadership given up, socket closed with 1000, relay state back to the start. */
  stop(): void {
    if (!this.running) return;
    this.running = false;
    this.releaseElection?.();
    this.releaseElection = null;
    this.coordinator.dispatch({ kind: 'session-reset', now: this.now() });
    this.drop_socket();
    this.stop_follower();
    if (this.nudgeTimer !== null) this.options.coordinator.clearTimeout(this.nudgeTimer);
    this.nudgeTimer = null;
    for (const cleanup of this.cleanups.splice(0)) cleanup();
    this.coordinator.dispose();
    this.lastPosted = '';
    this.set_snapshot({ isWsLeader: false, rttMs: null, connectionQuality: 'offline' });
  }

  /** The one way to send a frame: true when it went out, was handed to the leader or was scheduled. */
  sendRealtimeCommand = (frameType: string, payload: FramePayload, id: string = random_uuid_v4()): boolean => {
    if (!this.running) return false;
    return this.coordinator.sendCommand(frameType, payload, id);
  };

  // ---- leadership -----------------------------------------------------------------------

  private handle_leadership(isLeader: boolean): void {
    this.set_snapshot({ ...this.snapshot, isWsLeader: isLeader });
    this.coordinator.dispatch({ kind: 'leader-changed', now: this.now(), isLeader });
    if (isLeader) {
      this.stop_follower();
      this.lastPosted = '';
      this.post_state_if_changed();
      this.make_socket();
    } else {
      this.drop_socket();
      if (this.running) this.start_follower();
    }
  }

  private make_socket(): void {
    this.drop_socket();
    const socket = new RealtimeSocket(this.options.address(), this.options.socketEnv);
    this.socket = socket;
    this.set_snapshot({ ...this.snapshot, rttMs: null, connectionQuality: 'offline' });
    this.coordinator.attachTransport(socket);
    let previous: RelayConn = this.store.getState().conn;
    this.socketCleanup = [
      socket.onFrame((frame) => {
        if (!LEADER_ONLY_FRAMES.has(frame.type)) broadcast_tab({ type: 'ws-frame', frame }, this.options.channel);
        void this.options.routeFrame(frame);
      }),
      socket.onState((state: SocketState) => {
        const conn: RelayConn = state;
        this.coordinator.dispatch({
          kind: 'socket-state',
          now: this.now(),
          conn,
          previous,
          authenticated: this.store.getState().authenticated,
        });
        previous = conn;
        this.update_quality(state);
      }),
      socket.onRtt((rtt) => {
        this.set_snapshot({ ...this.snapshot, rttMs: rtt });
        this.update_quality();
      }),
    ];
    socket.connect();
  }

  private drop_socket(): void {
    for (const cleanup of this.socketCleanup.splice(0)) cleanup();
    if (this.socket) {
      if (this.coordinator.getTransport() === this.socket) this.coordinator.attachTransport(null);
      try {
        this.socket.disconnect();
      } catch {
        // already gone
      }
    }
    this.socket = null;
  }

  // ---- follower -------------------------------------------------------------------------

  private start_follower(): void {
    this.coordinator.dispatch({ kind: 'init-follower-clock', now: this.now() });
    broadcast_tab({ type: 'ws-state-request' }, this.options.channel);
    this.schedule_follower_tick();
  }

  private schedule_follower_tick(): void {
    this.stop_follower();
    const interval = this.store.getState().conn === 'open' ? FOLLOWER_TICK_OPEN_MS : FOLLOWER_TICK_OTHER_MS;
    this.followerTick = this.options.coordinator.setTimeout(() => {
      this.followerTick = null;
      if (!this.running || this.snapshot.isWsLeader) return;
      broadcast_tab({ type: 'ws-state-request' }, this.options.channel);
      this.coordinator.dispatch({ kind: 'follower-stale-check', now: this.now() });
      this.schedule_follower_tick();
    }, interval);
  }

  private stop_follower(): void {
    if (this.followerTick !== null) this.options.coordinator.clearTimeout(this.followerTick);
    this.followerTick = null;
  }

  // ---- tab channel ----------------------------------------------------------------------

  /** The relay's own messages; the change notices are heard by whoever shows that data (changeNotices.ts). */
  private handle_tab_message(message: TabSyncMessage): void {
    const isLeader = this.snapshot.isWsLeader;
    switch (message.type) {
      case 'ws-state-request':
        if (isLeader) this.post_state(true);
        break;
      case 'ws-command': {
        if (!isLeader || !this.socket || typeof message.frameType !== 'string') return;
        // The follower checked its mirror of our login; the socket may have dropped since.
        const loggedIn = this.store.getState().socketLoggedIn;
        if (!loggedIn && !PRE_LOGIN_FRAME_TYPES.has(message.frameType)) return;
        const payload = message.payload && typeof message.payload === 'object' ? message.payload : {};
        this.socket.send(message.frameType, payload, typeof message.id === 'string' ? message.id : random_uuid_v4());
        break;
      }
      case 'ws-frame': {
        if (isLeader) return;
        const parsed = realtimeFrameSchema.safeParse(message.frame);
        if (parsed.success) void this.options.routeFrame(parsed.data);
        break;
      }
      case 'ws-state':
        if (isLeader) return;
        this.coordinator.dispatch({
          kind: 'follower-ws-state',
          now: this.now(),
          conn: message.conn,
          authenticated: message.authenticated === true,
          socketLoggedIn: message.socketLoggedIn === true,
          hideDelayMs: this.options.followerHideDelayMs(),
        });
        break;
    }
  }

  private post_state(force: boolean): void {
    const { conn, authenticated, socketLoggedIn } = this.store.getState();
    const key = `${conn}/${authenticated}/${socketLoggedIn}`;
    if (!force && key === this.lastPosted) return;
    this.lastPosted = key;
    broadcast_tab({ type: 'ws-state', conn, authenticated, leader: true, socketLoggedIn }, this.options.channel);
  }

  private post_state_if_changed(): void {
    if (this.snapshot.isWsLeader) this.post_state(false);
    else if (this.running && this.followerTick !== null) {
      // A follower's tick follows the mirrored state: 10 s while open, 2 s otherwise.
      this.schedule_follower_tick();
    }
  }

  // ---- page events ----------------------------------------------------------------------

  private schedule_nudge(): void {
    if (this.nudgeTimer !== null) this.options.coordinator.clearTimeout(this.nudgeTimer);
    this.nudgeTimer = this.options.coordinator.setTimeout(() => {
      this.nudgeTimer = null;
      if (this.snapshot.isWsLeader) this.coordinator.dispatch({ kind: 'nudge-connect', now: this.now() });
    }, NUDGE_DEBOUNCE_MS);
  }

  private send_presence(state: 'foreground' | 'background'): void {
    try {
      this.socket?.send('sys.presence', { state });
    } catch {
      // presence is best effort
    }
  }

  private listen(target: 'window' | 'document', type: string, listener: (event: Event) => void): void {
    this.page.add(target, type, listener);
    this.cleanups.push(() => this.page.remove(target, type, listener));
  }

  private update_quality(reported?: SocketState): void {
    const isOpen = this.store.getState().conn === 'open' || (reported ?? this.socket?.state) === 'open';
    const quality = connection_quality(isOpen, this.snapshot.rttMs, browser_network_info());
    if (quality !== this.snapshot.connectionQuality) this.set_snapshot({ ...this.snapshot, connectionQuality: quality });
  }

  private set_snapshot(next: RealtimeSnapshot): void {
    if (
      next.isWsLeader === this.snapshot.isWsLeader &&
      next.rttMs === this.snapshot.rttMs &&
      next.connectionQuality === this.snapshot.connectionQuality
    ) {
      return;
    }
    this.snapshot = next;
    for (const listener of [...this.listeners]) listener();
  }

  private now(): number {
    return this.options.coordinator.now();
  }
}
