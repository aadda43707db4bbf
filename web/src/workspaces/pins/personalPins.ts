// The user's own pins as a pure reducer. A toggle changes the list at once; the provider sends
// the call and rolls that one pin back when it fails.
import { assertNever } from '../../shell';
import type { Pin, PinEntityType } from './pinRecords';

export type PinsState = { pins: Pin[] };

export type PinsAction =
  | { type: 'pins-loaded'; pins: Pin[] }
  | { type: 'pins-cleared' }
  | { type: 'pin-added'; pin: Pin }
  | { type: 'pin-removed'; entityType: PinEntityType; entityId: string }
  | { type: 'pinned-at-confirmed'; entityType: PinEntityType; entityId: string; pinnedAt: number };

export const initial_pins_state: PinsState = { pins: [] };

const same = (pin: Pin, entityType: PinEntityType, entityId: string) => pin.entity_type === entityType && pin.entity_id === entityId;

export function pins_reducer(state: PinsState, action: PinsAction): PinsState {
  switch (action.type) {
    case 'pins-loaded':
      return { pins: action.pins };
    case 'pins-cleared':
      return state.pins.length === 0 ? state : { pins: [] };
    case 'pin-added':
      return { pins: [...state.pins.filter((pin) => !same(pin, action.pin.entity_type, action.pin.entity_id)), action.pin] };
    case 'pin-removed':
      return state.pins.some((pin) => same(pin, action.entityType, action.entityId))
        ? { pins: state.pins.filter((pin) => !same(pin, action.entityType, action.entityId)) }
        : state;
    case 'pinned-at-confirmed':
      return {
        pins: state.pins.map((pin) => (same(pin, action.entityType, action.entityId) ? { ...pin, pinned_at: action.pinnedAt } : pin)),
      };
    default:
      return assertNever(action, state);
  }
}

export function find_pin(pins: readonly Pin[], entityType: PinEntityType, entityId: string): Pin | undefined {
  return pins.find((pin) => same(pin, entityType, entityId));
}

/**
 * A list with its pinned entities first, oldest pin first; the rest keep the list's own order.
 * `idOf` names the entity of an item.
 */
export function pinned_first<T>(items: readonly T[], entityType: PinEntityType, idOf: (item: T) => string, pins: readonly Pin[]): T[] {
  const pinnedAt = new Map<string, number>();
  for (const pin of pins) if (pin.entity_type === entityType) pinnedAt.set(pin.entity_id, pin.pinned_at);
  const pinned = items.filter((item) => pinnedAt.has(idOf(item)));
  const rest = items.filter((item) => !pinnedAt.has(idOf(item)));
  // Array.prototype.sort is stable: equal pin times keep the list's order.
  pinned.sort((a, b) => (pinnedAt.get(idOf(a)) ?? 0) - (pinnedAt.get(idOf(b)) ?? 0));
  return [...pinned, ...rest];
}
