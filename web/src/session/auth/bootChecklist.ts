// The start-up checklist that the boot overlay draws while the client comes up. It lives apart
// from the provider so that the overlay, the provider and the tests share one shape and one reducer.

import { initial_boot_items, type BootItem, type BootItemKey, type BootItemState } from '../../shell';

export type { BootItem, BootItemKey, BootItemState };
export { initial_boot_items };

export type BootState = {
  items: BootItem[];
  visible: boolean;
};

export type BootAction =
  | { type: 'boot-update'; key: BootItemKey; state: BootItemState; detail?: string }
  | { type: 'boot-reset' }
  | { type: 'boot-hide' }
  | { type: 'session-reset' };

export function initial_boot_state(): BootState {
  return { items: initial_boot_items(), visible: true };
}

export function boot_reducer(state: BootState, action: BootAction): BootState {
  switch (action.type) {
    case 'boot-update': {
      let changed = false;
      const items = state.items.map((item) => {
        if (item.key !== action.key) return item;
        const detail = action.detail ?? '';
        if (item.state === action.state && item.detail === detail) return item;
        changed = true;
        return { ...item, state: action.state, detail };
      });
      return changed ? { ...state, items } : state;
    }
    case 'boot-reset':
      return initial_boot_state();
    case 'boot-hide':
      return state.visible ? { ...state, visible: false } : state;
    case 'session-reset':
      return state.visible ? { ...state, visible: false } : state;
    default: {
      const never: never = action;
      return never;
    }
  }
}

export const select_boot_item = (state: BootState, key: BootItemKey): BootItem | undefined =>
  state.items.find((item) => item.key === key);
