// Leader/follower state machine of the tab relay. Pure: relay_model_step returns the next model
// and the effects; RelayCoordinator carries them out.
import type { BootItemKey, BootItemState, ConnState } from '../shell';
import type { FramePayload } from './frames';

/** The socket's connection state as every tab sees it. */
export type RelayConn = ConnState;

export const FOLLOWER_STALE_OPEN_MS = 25000;
export const FOLLOWER_STALE_OTHER_MS = 7000;
export const FOLLOWER_TICK_OPEN_MS = 10000;
export const FOLLOWER_TICK_OTHER_MS = 2000;
export const RECONNECT_WINDOW_MS = 3000;
export const PRESENCE_HOLD_BACK_MS = 2000;
export const RECEIPT_HOLD_BACK_MS = 3000;

export const SECOND_TAB_TEXT = 'вторая вкладка ведёт сокет — при зависании оставьте одну вкладку с ZEV';

/**
 * Frames that may leave before the socket has logged in again: everything else would reach the
 * server ahead of auth.response and be refused or held, so senders queue it themselves instead.
 */
export const PRE_LOGIN_FRAME_TYPES: ReadonlySet<string> = new Set(['auth.response', 'sys.ping', 'sys.presence']);

// ---- RelayState: what every tab exposes ------------------------------------------------

export type RelayState = {
  conn: RelayConn;
  authenticated: boolean;
  /** Set by auth.ok on the current socket, cleared as soon as the socket leaves "open". */
  socketLoggedIn: boolean;
};

export type RelayAction =
  | { type: 'set-conn'; conn: RelayConn }
  | { type: 'set-authenticated'; authenticated: boolean }
  | { type: 'set-socket-logged-in'; socketLoggedIn: boolean }
  | { type: 'reset' };

export const initialRelayState: RelayState = { conn: 'disconnected', authenticated: false, socketLoggedIn: false };

export function relay_reducer(state: RelayState, action: RelayAction): RelayState {
  switch (action.type) {
    case 'set-conn':
      if (state.conn === action.conn) return state;
      return { ...state, conn: action.conn, socketLoggedIn: action.conn === 'open' ? state.socketLoggedIn : false };
    case 'set-authenticated':
      return state.authenticated === action.authenticated ? state : { ...state, authenticated: action.authenticated };
    case 'set-socket-logged-in': {
      const socketLoggedIn = action.socketLoggedIn && state.conn === 'open';
      return state.socketLoggedIn === socketLoggedIn ? state : { ...state, socketLoggedIn };
    }
    case 'reset':
      return initialRelayState;
    default:
      return state;
  }
}

// ---- RelayModel -------------------------------------------------------------------------

export type RelayModel = {
  role: 'leader' | 'follower';
  conn: RelayConn;
  lastLeaderSignalAt: number;
  reconnectWindowUntil: number | null;
};


export type RelayEvent =
  | { kind: 'leader-changed'; now: number; isLeader: boolean }
  | { kind: 'session-reset'; now: number }
  | { kind: 'socket-state'; now: number; conn: RelayConn; previous: RelayConn; authenticated: boolean }
  | {
      kind: 'follower-ws-state';
      now: number;
      conn: RelayConn;
      authenticated: boolean;
      socketLoggedIn: boolean;
      hideDelayMs: number;
    }
  | { kind: 'follower-stale-check'; now: number }
  | { kind: 'init-follower-clock'; now: number }
  | { kind: 'send-command'; now: number; frameType: string; payload: FramePayload; id: string; loggedIn: boolean }
  | { kind: 'network-online'; now: number }
  | { kind: 'nudge-connect'; now: number }
  | { kind: 'app-resume'; now: number };

export type OutgoingCommand = { frameType: string; payload: FramePayload; id: string };

export type RelayEffect =
  | { kind: 'relay'; action: RelayAction }
  | { kind: 'boot'; item: BootItemKey; status: BootItemState; detail: string }
  | { kind: 'hide-boot'; delayMs: number }
  | { kind: 'connect-transport' }
  | { kind: 'disconnect-transport' }
  | ({ kind: 'post-command' } & OutgoingCommand)
  | ({ kind: 'send-now' } & OutgoingCommand)
  | ({ kind: 'send-later'; delayMs: number } & OutgoingCommand);

export function initial_relay_model(now: number): RelayModel {
  return { role: 'follower', conn: 'disconnected', lastLeaderSignalAt: now, reconnectWindowUntil: null };
}

type Step = { model: RelayModel; effects: RelayEffect[] };

const none = (model: RelayModel): Step => ({ model, effects: [] });

export function relay_model_step(model: RelayModel, event: RelayEvent): Step {
  switch (event.kind) {
    case 'leader-changed':
      if (event.isLeader) {
        return {
          model: { role: 'leader', conn: 'connecting', lastLeaderSignalAt: event.now, reconnectWindowUntil: null },
          effects: [
            { kind: 'relay', action: { type: 'set-conn', conn: 'connecting' } },
            { kind: 'relay', action: { type: 'set-authenticated', authenticated: false } },
          ],
        };
      }
      return {
        model: { role: 'follower', conn: 'closed', lastLeaderSignalAt: event.now, reconnectWindowUntil: null },
        effects: [
          { kind: 'relay', action: { type: 'set-conn', conn: 'closed' } },
          { kind: 'relay', action: { type: 'set-authenticated', authenticated: false } },
          { kind: 'boot', item: 'relay', status: 'active', detail: SECOND_TAB_TEXT },
          { kind: 'disconnect-transport' },
        ],
      };

    case 'session-reset':
      return {
        model: initial_relay_model(event.now),
        effects: [{ kind: 'disconnect-transport' }, { kind: 'relay', action: { type: 'reset' } }],
      };

    case 'socket-state':
      return socket_state(model, event);

    case 'follower-ws-state': {
      if (model.role !== 'follower') return none(model);
      const effects: RelayEffect[] = [
        { kind: 'relay', action: { type: 'set-conn', conn: event.conn } },
        { kind: 'relay', action: { type: 'set-authenticated', authenticated: event.authenticated } },
        { kind: 'relay', action: { type: 'set-socket-logged-in', socketLoggedIn: event.socketLoggedIn } },
      ];
      if (event.conn === 'open') effects.push({ kind: 'boot', item: 'relay', status: 'done', detail: 'browser leader connected' });
      if (event.authenticated) {
        effects.push(
          { kind: 'boot', item: 'auth', status: 'done', detail: 'browser leader authenticated' },
          { kind: 'hide-boot', delayMs: event.hideDelayMs },
        );
      }
      return { model: { ...model, conn: event.conn, lastLeaderSignalAt: event.now }, effects };
    }

    case 'follower-stale-check': {
      if (model.role !== 'follower') return none(model);
      const limit = model.conn === 'open' ? FOLLOWER_STALE_OPEN_MS : FOLLOWER_STALE_OTHER_MS;
      if (event.now - model.lastLeaderSignalAt <= limit) return none(model);
      return {
        model: { ...model, conn: 'closed', lastLeaderSignalAt: event.now, reconnectWindowUntil: null },
        effects: [
          { kind: 'relay', action: { type: 'set-conn', conn: 'closed' } },
          { kind: 'relay', action: { type: 'set-authenticated', authenticated: false } },
        ],
      };
    }

    case 'init-follower-clock':
      return model.role === 'follower' ? none({ ...model, lastLeaderSignalAt: event.now }) : none(model);

    case 'send-command':
      return send_command(model, event);

    case 'network-online':
    case 'nudge-connect':
    case 'app-resume':
      return model.role === 'leader' ? { model, effects: [{ kind: 'connect-transport' }] } : none(model);

    default:
      return none(model);
  }
}

function socket_state(model: RelayModel, event: Extract<RelayEvent, { kind: 'socket-state' }>): Step {
  let next: RelayModel = { ...model, conn: event.conn };
  const effects: RelayEffect[] = [{ kind: 'relay', action: { type: 'set-conn', conn: event.conn } }];
  if (event.conn === 'open' && event.previous !== 'open') {
    next = { ...next, reconnectWindowUntil: event.now + RECONNECT_WINDOW_MS, lastLeaderSignalAt: event.now };
  } else if (event.conn !== 'open' && event.previous === 'open') {
    next = { ...next, reconnectWindowUntil: null };
  }
  if (model.role === 'leader') {
    if (event.conn === 'connecting') effects.push({ kind: 'boot', item: 'relay', status: 'active', detail: 'dialing websocket' });
    else if (event.conn === 'open') effects.push({ kind: 'boot', item: 'relay', status: 'done', detail: 'socket open' });
    else if (event.conn === 'closed' && !event.authenticated) {
      effects.push({ kind: 'boot', item: 'relay', status: 'active', detail: 'retry scheduled' });
    }
  }
  return { model: next, effects };
}

function hold_back_ms(frameType: string): number | null {
  if (frameType === 'presence.update') return PRESENCE_HOLD_BACK_MS;
  if (frameType === 'msg.read' || frameType === 'msg.delivery_ack') return RECEIPT_HOLD_BACK_MS;
  return null;
}

function send_command(model: RelayModel, event: Extract<RelayEvent, { kind: 'send-command' }>): Step {
  const command: OutgoingCommand = { frameType: event.frameType, payload: event.payload, id: event.id };
  if (!event.loggedIn && !PRE_LOGIN_FRAME_TYPES.has(event.frameType)) return none(model);
  if (model.role === 'follower') {
    return model.conn === 'open' ? { model, effects: [{ kind: 'post-command', ...command }] } : none(model);
  }
  const holdBack = hold_back_ms(event.frameType);
  if (holdBack !== null && model.reconnectWindowUntil !== null && event.now < model.reconnectWindowUntil) {
    return { model, effects: [{ kind: 'send-later', delayMs: holdBack, ...command }] };
  }
  return { model, effects: [{ kind: 'send-now', ...command }] };
}
