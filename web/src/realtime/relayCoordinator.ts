// Carries out the relay model's effects: reducers, boot checklist, held-back frames, the transport.
import type { BootItemKey, BootItemState } from '../shell';
import type { FramePayload } from './frames';
import {
  initialRelayState,
  initial_relay_model,
  relay_model_step,
  relay_reducer,
  PRE_LOGIN_FRAME_TYPES,
  type OutgoingCommand,
  type RelayAction,
  type RelayEffect,
  type RelayEvent,
  type RelayModel,
  type RelayState,
} from './relayModel';
import type { TimerHandle } from './socket';

/** The part of RealtimeSocket the coordinator drives. */
export type RelayTransport = {
  connect(): void;
  disconnect(): void;
  send(type: string, payload: FramePayload, id?: string): boolean;
};

/** A tiny external store for RelayState, read by React through useSyncExternalStore. */
export class RelayStore {
  private state: RelayState = initialRelayState;
  private readonly listeners = new Set<() => void>();

  getState = (): RelayState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  dispatch = (action: RelayAction): void => {
    const next = relay_reducer(this.state, action);
    if (next === this.state) return;
    this.state = next;
    for (const listener of [...this.listeners]) listener();
  };
}

export type RelayCoordinatorDeps = {
  now(): number;
  setTimeout(fn: () => void, ms: number): TimerHandle;
  clearTimeout(handle: TimerHandle): void;
  relay: RelayStore;
  setBoot(item: BootItemKey, status: BootItemState, detail: string): void;
  hideBoot(): void;
  /** Posts "ws-command" to the leader over the tab channel. */
  postCommand(command: OutgoingCommand): void;
};

export class RelayCoordinator {
  private model: RelayModel;
  private transport: RelayTransport | null = null;
  private readonly heldBack = new Set<TimerHandle>();
  private readonly hides = new Set<TimerHandle>();

  constructor(private readonly deps: RelayCoordinatorDeps) {
    this.model = initial_relay_model(deps.now());
  }

  get role(): RelayModel['role'] {
    return this.model.role;
  }

  get relayModel(): RelayModel {
    return this.model;
  }

  dispatch(event: RelayEvent): RelayEffect[] {
    const { model, effects } = relay_model_step(this.model, event);
    this.model = model;
    for (const effect of effects) this.run(effect);
    return effects;
  }

  /** True when the frame went out, was handed to the leader or was scheduled; false when nothing took it. */
  sendCommand(frameType: string, payload: FramePayload, id: string): boolean {
    const loggedIn = this.deps.relay.getState().socketLoggedIn;
    const effects = this.dispatch({ kind: 'send-command', now: this.deps.now(), frameType, payload, id, loggedIn });
    let result = false;
    for (const effect of effects) {
      if (effect.kind === 'post-command' || effect.kind === 'send-later') result = true;
      if (effect.kind === 'send-now') result = this.transport ? this.lastSendResult : false;
    }
    return result;
  }

  attachTransport(transport: RelayTransport | null): void {
    this.transport = transport;
  }

  getTransport(): RelayTransport | null {
    return this.transport;
  }

  dispose(): void {
    this.cancel_timers();
  }

  private lastSendResult = false;

  private run(effect: RelayEffect): void {
    switch (effect.kind) {
      case 'relay':
        this.deps.relay.dispatch(effect.action);
        break;
      case 'boot':
        this.deps.setBoot(effect.item, effect.status, effect.detail);
        break;
      case 'hide-boot': {
        if (effect.delayMs <= 0) {
          this.deps.hideBoot();
          break;
        }
        const handle = this.deps.setTimeout(() => {
          this.hides.delete(handle);
          this.deps.hideBoot();
        }, effect.delayMs);
        this.hides.add(handle);
        break;
      }
      case 'connect-transport':
        this.transport?.connect();
        break;
      case 'disconnect-transport':
        this.cancel_timers();
        try {
          this.transport?.disconnect();
        } catch {
          // The socket is detached whether or not it closed cleanly.
        }
        this.transport = null;
        break;
      case 'post-command':
        this.deps.postCommand({ frameType: effect.frameType, payload: effect.payload, id: effect.id });
        break;
      case 'send-now':
        this.lastSendResult = this.transport ? this.transport.send(effect.frameType, effect.payload, effect.id) : false;
        break;
      case 'send-later': {
        const handle = this.deps.setTimeout(() => {
          this.heldBack.delete(handle);
          // The socket may have dropped meanwhile; a frame must not precede the next login.
          const loggedIn = this.deps.relay.getState().socketLoggedIn;
          if (!loggedIn && !PRE_LOGIN_FRAME_TYPES.has(effect.frameType)) return;
          this.transport?.send(effect.frameType, effect.payload, effect.id);
        }, effect.delayMs);
        this.heldBack.add(handle);
        break;
      }
    }
  }

  private cancel_timers(): void {
    for (const handle of this.heldBack) this.deps.clearTimeout(handle);
    for (const handle of this.hides) this.deps.clearTimeout(handle);
    this.heldBack.clear();
    this.hides.clear();
  }
}
