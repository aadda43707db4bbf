// The user's personal pins (contacts, workspaces, vaults) for every list that puts them first.
import { useCallback, useEffect, useMemo, useReducer, useRef, type ReactNode } from 'react';
import { useRealtime } from '../../realtime';
import { useAuth } from '../../session/auth';
import { strict_context } from '../../shell';
import { find_pin, initial_pins_state, pinned_first, pins_reducer } from './personalPins';
import type { Pin, PinEntityType } from './pinRecords';
import { list_pins, pin_entity, unpin_entity } from './pinsApi';

export type PinsContextValue = {
  pins: Pin[];
  isPinned(entityType: PinEntityType, entityId: string): boolean;
  /** null when not pinned. */
  getPinnedAt(entityType: PinEntityType, entityId: string): number | null;
  togglePin(entityType: PinEntityType, entityId: string): Promise<void>;
  /** The items pinned first, earliest pin first, the rest in their order. */
  pinnedFirst<T>(items: readonly T[], entityType: PinEntityType, idOf: (item: T) => string): T[];
};

const [PinsContext, usePinsValue] = strict_context<PinsContextValue>('usePins must be used within PinsProvider');

export function usePins(): PinsContextValue {
  return usePinsValue();
}

export type PinsApi = { list: typeof list_pins; pin: typeof pin_entity; unpin: typeof unpin_entity };
const SERVICE_PINS: PinsApi = { list: list_pins, pin: pin_entity, unpin: unpin_entity };

type PinsStateProviderProps = {
  /** The signed-in user, or null. */
  userId: string | null;
  /** The real-time channel has logged in. */
  authenticated: boolean;
  api?: PinsApi;
  now?: () => number;
  children: ReactNode;
};

/** The provider over its inputs (the session's user and the channel's login); tests use it directly. */
export function PinsStateProvider({ userId, authenticated, api = SERVICE_PINS, now = Date.now, children }: PinsStateProviderProps) {
  const [state, dispatch] = useReducer(pins_reducer, initial_pins_state);
  const pinsRef = useRef(state.pins);
  pinsRef.current = state.pins;
  // A load answer counts only for the latest load; a toggle's answer only while the provider
  // and its user are still there.
  const generation = useRef(0);
  const userRef = useRef(userId);
  userRef.current = userId;
  const mounted = useRef(true);
  const apiRef = useRef(api);
  apiRef.current = api;
  const nowRef = useRef(now);
  nowRef.current = now;

  useEffect(() => {
    const current = ++generation.current;
    if (!userId) {
      dispatch({ type: 'pins-cleared' });
      return;
    }
    if (!authenticated) return;
    apiRef.current.list().then(
      (pins) => {
        if (generation.current === current) dispatch({ type: 'pins-loaded', pins });
      },
      () => undefined,
    );
  }, [userId, authenticated]);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      generation.current += 1;
    };
  }, []);

  const togglePin = useCallback(async (entityType: PinEntityType, entityId: string) => {
    const user = userRef.current;
    const alive = () => mounted.current && userRef.current === user;
    const existing = find_pin(pinsRef.current, entityType, entityId);
    if (existing) {
      dispatch({ type: 'pin-removed', entityType, entityId });
      try {
        await apiRef.current.unpin(entityType, entityId);
      } catch {
        if (alive()) dispatch({ type: 'pin-added', pin: existing });
      }
      return;
    }
    const pin: Pin = { entity_type: entityType, entity_id: entityId, pinned_at: nowRef.current() };
    dispatch({ type: 'pin-added', pin });
    try {
      const answer = await apiRef.current.pin(entityType, entityId);
      if (alive() && answer.pinned_at !== null) {
        dispatch({ type: 'pinned-at-confirmed', entityType, entityId, pinnedAt: answer.pinned_at });
      }
    } catch {
      if (alive()) dispatch({ type: 'pin-removed', entityType, entityId });
    }
  }, []);

  const value = useMemo<PinsContextValue>(
    () => ({
      pins: state.pins,
      isPinned: (entityType, entityId) => find_pin(state.pins, entityType, entityId) !== undefined,
      getPinnedAt: (entityType, entityId) => find_pin(state.pins, entityType, entityId)?.pinned_at ?? null,
      togglePin,
      pinnedFirst: (items, entityType, idOf) => pinned_first(items, entityType, idOf, state.pins),
    }),
    [state.pins, togglePin],
  );

  return <PinsContext.Provider value={value}>{children}</PinsContext.Provider>;
}

/** Loads the pins once a user is signed in and the channel has logged in; empties them without a user. */
export function PinsProvider({ children }: { children: ReactNode }) {
  const userId = useAuth().identityRow?.userId ?? null;
  const { authenticated } = useRealtime();
  return (
    <PinsStateProvider userId={userId} authenticated={authenticated}>
      {children}
    </PinsStateProvider>
  );
}
