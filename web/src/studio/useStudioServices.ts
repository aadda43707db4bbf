// The studio members of `useChat`: the studio state beside the conversation state, its dispatch,
// the reloads of the studio list and of the active studio's gallery, and the studio's job frames.
// The state returns to its start at sign-out, and the page's presets are forgotten with it.
import { useMemo, useState, useSyncExternalStore, type Dispatch } from 'react';
import { create_reducer_store, type ChatServices } from '../messaging';
import { useFrameHandlers, type FrameHandlers } from '../realtime';
import { useResetOnLogout } from '../shell';
import { apply_job_frame, STUDIO_JOB_FRAME_TYPES } from './jobFrames';
import { list_studio_jobs } from './jobsApi';
import { presetStore } from './presetStore';
import { load_older_studio_jobs, refresh_studio_jobs } from './refreshJobs';
import { refresh_studio_catalog, type StudioCatalog } from './refreshStudios';
import { list_studios } from './studioApi';
import type { StudioJob } from './studioJobs';
import { initial_studio_state, studio_reducer, STUDIO_MODE_STORAGE_KEY, type StudioAction, type StudioState } from './studioState';

declare module '../messaging/ChatProvider' {
  interface ChatServices {
    studioState: StudioState;
    dispatchStudio: Dispatch<StudioAction>;
    refreshStudios(options?: { silent?: boolean }): Promise<StudioCatalog>;
    /** The newest page of the given studio's jobs (the active one by default). */
    refreshStudioJobs(options?: { silent?: boolean; studioId?: string | null }): Promise<void>;
    /** The page before the oldest job shown, while more exist. */
    loadOlderStudioJobs(): Promise<void>;
    getStudioJobs(): readonly StudioJob[];
  }
}

export type StudioServices = Pick<
  ChatServices,
  'studioState' | 'dispatchStudio' | 'refreshStudios' | 'refreshStudioJobs' | 'loadOlderStudioJobs' | 'getStudioJobs'
>;

function forget_stored_mode(): void {
  try {
    window.localStorage.removeItem(STUDIO_MODE_STORAGE_KEY);
  } catch {
    // Storage that refuses access holds no stored mode either.
  }
}

function create_studio_calls() {
  const store = create_reducer_store(studio_reducer, initial_studio_state);
  const dispatchStudio: Dispatch<StudioAction> = (action) => {
    if (action.type === 'studio-set-mode') forget_stored_mode();
    store.dispatch(action);
  };
  const jobDeps = { list: list_studio_jobs, getState: store.getState, dispatch: dispatchStudio };
  const refreshStudioJobs = (options?: { silent?: boolean; studioId?: string | null }) => refresh_studio_jobs(jobDeps, options);
  const frameHandlers: FrameHandlers = Object.fromEntries(
    STUDIO_JOB_FRAME_TYPES.map((type) => [
      type,
      (payload: { job_id: string }) =>
        apply_job_frame(type, payload, {
          dispatch: dispatchStudio,
          jobs: () => store.getState().jobs,
          reload: () => void refreshStudioJobs({ silent: true }),
          now: Date.now,
        }),
    ]),
  );
  return {
    store,
    frameHandlers,
    services: {
      dispatchStudio,
      refreshStudios: (options?: { silent?: boolean }) =>
        refresh_studio_catalog({ list: list_studios, getState: store.getState, dispatch: dispatchStudio }, options),
      refreshStudioJobs,
      loadOlderStudioJobs: () => load_older_studio_jobs(jobDeps),
      getStudioJobs: () => store.getState().jobs,
    },
  };
}

export function useStudioServices(): StudioServices {
  const [calls] = useState(create_studio_calls);
  useFrameHandlers('studio', calls.frameHandlers);
  useResetOnLogout(() => {
    calls.services.dispatchStudio({ type: 'studio-reset' });
    presetStore.reset_presets();
  });
  const studioState = useSyncExternalStore(calls.store.subscribe, calls.store.getState);
  return useMemo(() => ({ studioState, ...calls.services }), [studioState, calls]);
}
