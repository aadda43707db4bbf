// The favourite ("hot") workspace of the narrow layout's bottom bar: its loaded record, the
// picker's open flag and the busy flag, shared by the bar and the picker drawn after the layout.
import { useSyncExternalStore } from 'react';
import type { SidebarTab, SidebarWorkspace } from '../../shell';
import type { Workspace } from '../records';

export type FavouriteState = { record: Workspace | null; isPickerOpen: boolean; isBusy: boolean };

let state: FavouriteState = { record: null, isPickerOpen: false, isBusy: false };
const listeners = new Set<() => void>();

export function update_favourite(change: Partial<FavouriteState>): void {
  state = { ...state, ...change };
  for (const listener of [...listeners]) listener();
}

export function useFavouriteState(): FavouriteState {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => state,
  );
}

/** The name under the centre button: 14 characters, longer ones cut to 13 and "…". */
export function favourite_name_label(name: string): string {
  const chars = Array.from(name);
  return chars.length > 14 ? `${chars.slice(0, 13).join('')}…` : name;
}

/** What a tap on the centre button does, given what is known at that moment. */
export type FavouriteTap = { kind: 'ignore' } | { kind: 'open-picker' } | { kind: 'choose'; workspace: Workspace } | { kind: 'load' };

export function favourite_tap(favouriteId: string | null, record: Workspace | null, isBusy: boolean): FavouriteTap {
  if (isBusy) return { kind: 'ignore' };
  if (!favouriteId) return { kind: 'open-picker' };
  if (record && record.id === favouriteId) return { kind: 'choose', workspace: record };
  return { kind: 'load' };
}

export type BottomNavItem = 'chats' | 'favourite' | 'workspaces';

/** The highlighted item of the bottom bar. */
export function active_bottom_item(input: {
  isPickerOpen: boolean;
  tab: SidebarTab;
  favouriteId: string | null;
  /** The workspace whose topics screen or topic is on screen. */
  workspaceOnScreen: string | null;
}): BottomNavItem {
  if (input.isPickerOpen) return 'favourite';
  if (input.tab === 'chats') return 'chats';
  if (input.favouriteId && input.favouriteId === input.workspaceOnScreen) return 'favourite';
  return 'workspaces';
}

export function workspace_on_screen(topicsView: SidebarWorkspace | null, selection: { kind: string; workspaceId?: string } | null): string | null {
  if (topicsView) return topicsView.id;
  return selection?.kind === 'workspace-topic' ? (selection.workspaceId ?? null) : null;
}
