// The studio state that the chat provider keeps beside the conversation state: the mode, the
// user's studios and the active one, and the active studio's jobs with their loading flags.
import { assertNever } from '../shell';
import type { StudioSummary } from './studioRecords';

export type StudioJobStatus = 'queued' | 'running' | 'done' | 'failed' | 'cancelled';
export type StudioJobType = 'generate' | 'upscale' | 'bg_remove';

export type StudioJob = {
  id: string;
  preset_id: string | null;
  status: StudioJobStatus;
  job_type: StudioJobType;
  tier: string;
  prompt: string;
  negative_prompt: string;
  aspect_ratio: string;
  reference_blobs: string[];
  result_message_id: string | null;
  result_blob_id: string | null;
  result_width: number | null;
  result_height: number | null;
  credits_reserved: number;
  credits_charged: number;
  error_message: string | null;
  created_at: string;
  started_at: string | null;
  finished_at: string | null;
  started_at_ms?: number;
  upscale_source_job_id: string | null;
  upscale_factor: number | null;
  upscale_backend: string | null;
  remove_bg: boolean;
  transparent_bg_result: boolean;
  is_favorite: boolean;
  queue_position?: number;
};

export type StudioState = {
  studioMode: boolean;
  studios: StudioSummary[];
  activeStudioId: string | null;
  /** Newest first. */
  jobs: StudioJob[];
  loading: boolean;
  hasMore: boolean;
  loadError: string | null;
};

export const initial_studio_state: StudioState = {
  studioMode: false,
  studios: [],
  activeStudioId: null,
  jobs: [],
  loading: false,
  hasMore: false,
  loadError: null,
};

export type StudioAction =
  | { type: 'studio-reset' }
  | { type: 'studio-set-mode'; studioMode: boolean }
  | { type: 'studio-set-catalog'; studios: StudioSummary[]; activeStudioId: string | null }
  | { type: 'studio-set-active'; studioId: string | null }
  | { type: 'studio-fetch-error'; message: string };

/** The mode lived in local storage once; it is never stored now, and an old value is removed. */
export const STUDIO_MODE_STORAGE_KEY = 'quen.studio.mode.v1';

function same_studios(a: readonly StudioSummary[], b: readonly StudioSummary[]): boolean {
  return (
    a.length === b.length &&
    a.every((studio, index) => {
      const other = b[index];
      return (
        studio.id === other.id &&
        studio.name === other.name &&
        studio.is_default === other.is_default &&
        studio.created_at === other.created_at &&
        studio.updated_at === other.updated_at
      );
    })
  );
}

export function studio_reducer(state: StudioState, action: StudioAction): StudioState {
  switch (action.type) {
    case 'studio-reset':
      return initial_studio_state;
    case 'studio-set-mode':
      return state.studioMode === action.studioMode ? state : { ...state, studioMode: action.studioMode };
    case 'studio-set-catalog':
      // A quiet refresh that finds nothing new keeps the state, so nothing redraws.
      if (state.activeStudioId === action.activeStudioId && same_studios(state.studios, action.studios)) return state;
      return { ...state, studios: action.studios, activeStudioId: action.activeStudioId };
    case 'studio-set-active':
      return state.activeStudioId === action.studioId ? state : { ...state, activeStudioId: action.studioId };
    case 'studio-fetch-error':
      return { ...state, loading: false, loadError: action.message };
    default:
      return assertNever(action, state);
  }
}
