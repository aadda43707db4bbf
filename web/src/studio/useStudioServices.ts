// The studio members of `useChat`: the studio state beside the conversation state, its
// dispatch, and the reload of the studio list. The state returns to its start at sign-out.
import { useMemo, useState, useSyncExternalStore, type Dispatch } from 'react';
import { create_reducer_store, type ChatServices } from '../messaging';
import { useResetOnLogout } from '../shell';
import { refresh_studio_catalog, type StudioCatalog } from './refreshStudios';
import { list_studios } from './studioApi';
import { initial_studio_state, studio_reducer, STUDIO_MODE_STORAGE_KEY, type StudioAction, type StudioState } from './studioState';

declare module '../messaging/ChatProvider' {
  interface ChatServices {
    studioState: StudioState;
    dispatchStudio: Dispatch<StudioAction>;
    refreshStudios(options?: { silent?: boolean }): Promise<StudioCatalog>;
  }
}

export type StudioServices = Pick<ChatServices, 'studioState' | 'dispatchStudio' | 'refreshStudios'>;

function forget_stored_mode(): void {
  try {
    window.localStorage.removeItem(STUDIO_MODE_STORAGE_KEY);
  } catch {
    // Storage that refuses access holds no stored mode either.
  }
}

export function useStudioServices(): StudioServices {
  const [calls] = useState(() => {
    const store = create_reducer_store(studio_reducer, initial_studio_state);
    const dispatchStudio: Dispatch<StudioAction> = (action) => {
      if (action.type === 'studio-set-mode') forget_stored_mode();
      store.dispatch(action);
    };
    const refreshStudios = (options?: { silent?: boolean }) =>
      refresh_studio_catalog({ list: list_studios, getState: store.getState, dispatch: dispatchStudio }, options);
    return { store, dispatchStudio, refreshStudios };
  });
  useResetOnLogout(() => calls.dispatchStudio({ type: 'studio-reset' }));
  const studioState = useSyncExternalStore(calls.store.subscribe, calls.store.getState);
  return useMemo(
    () => ({ studioState, dispatchStudio: calls.dispatchStudio, refreshStudios: calls.refreshStudios }),
    [studioState, calls],
  );
}
