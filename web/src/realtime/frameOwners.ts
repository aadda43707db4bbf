// Who handles each frame the service sends. The router answers the login itself; every other
// frame type belongs to the part of the app that owns its meaning (the messages, the contacts,
// the pins, …), which registers its handlers here while it is mounted. A type has one owner at a
// time: a second one is a wiring mistake and is refused with both names.
import { useEffect } from 'react';
import type { RealtimeFrame, ServerFrameType, ServerPayload } from './frames';

/** The frame types the router answers itself: the keep-alive and the login. */
export const ROUTER_FRAME_TYPES = ['sys.pong', 'auth.challenge', 'auth.ok'] as const;

export type OwnedFrameType = Exclude<ServerFrameType, (typeof ROUTER_FRAME_TYPES)[number]>;

/** Gets the payload with its required members checked; may return a promise the router awaits. */
export type FrameHandler<K extends OwnedFrameType> = (payload: ServerPayload<K>, frame: RealtimeFrame) => unknown;

export type FrameHandlers = { [K in OwnedFrameType]?: FrameHandler<K> };

type Registration = { owner: string; handler: FrameHandler<OwnedFrameType> };

const registrations = new Map<OwnedFrameType, Registration>();

/** Makes `owner` the handler of each type in `handlers`; returns the removal. */
export function register_frame_handlers(owner: string, handlers: FrameHandlers): () => void {
  const entries = Object.entries(handlers).filter(([, handler]) => handler !== undefined) as Array<[OwnedFrameType, FrameHandler<OwnedFrameType>]>;
  for (const [type] of entries) {
    const taken = registrations.get(type);
    if (taken) throw new Error(`frame "${type}" is handled by ${taken.owner}, not ${owner}`);
  }
  const mine = entries.map(([type, handler]) => {
    const registration = { owner, handler };
    registrations.set(type, registration);
    return [type, registration] as const;
  });
  return () => {
    for (const [type, registration] of mine) {
      if (registrations.get(type) === registration) registrations.delete(type);
    }
  };
}

/**
 * Registers a part's handlers while the calling component is mounted (normally its provider).
 * Pass a memoised object: a new object registers anew.
 */
export function useFrameHandlers(owner: string, handlers: FrameHandlers): void {
  useEffect(() => register_frame_handlers(owner, handlers), [owner, handlers]);
}

export function frame_handler<K extends OwnedFrameType>(type: K): FrameHandler<K> | undefined {
  return registrations.get(type)?.handler as FrameHandler<K> | undefined;
}

/** Each handled type with its owner, for the check that the composed app leaves none out. */
export function frame_owners(): ReadonlyMap<OwnedFrameType, string> {
  return new Map([...registrations].map(([type, { owner }]) => [type, owner]));
}
