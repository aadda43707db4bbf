// The studio state that the chat provider keeps beside the conversation state: the mode, the
// user's studios and the active one, and the active studio's jobs with their loading flags.
import { assertNever } from '../shell';
import { sorted_jobs, type StudioJob } from './studioJobs';
import type { StudioSummary } from './studioRecords';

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
  | { type: 'studio-fetch-start' }
  | { type: 'studio-jobs-loaded'; jobs: StudioJob[]; hasMore: boolean; append?: boolean }
  | { type: 'studio-fetch-error'; message: string }
  | { type: 'studio-job-upsert'; job: StudioJob }
  | { type: 'studio-job-remove'; jobId: string }
  | { type: 'studio-patch-job'; jobId: string; patch: Partial<StudioJob> };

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
    case 'studio-fetch-start':
      return { ...state, loading: true, loadError: null };
    case 'studio-jobs-loaded': {
      // An older page only ever adds: one that comes back empty must not empty the gallery.
      const jobs = action.append ? [...state.jobs, ...action.jobs.filter((job) => !state.jobs.some((held) => held.id === job.id))] : action.jobs;
      return { ...state, jobs: sorted_jobs(jobs), hasMore: action.hasMore, loading: false, loadError: null };
    }
    case 'studio-fetch-error':
      return { ...state, loading: false, loadError: action.message };
    case 'studio-job-upsert': {
      const index = state.jobs.findIndex((job) => job.id === action.job.id);
      const jobs = index === -1 ? [action.job, ...state.jobs] : state.jobs.map((job, i) => (i === index ? { ...job, ...action.job } : job));
      return { ...state, jobs: sorted_jobs(jobs) };
    }
    case 'studio-job-remove':
      return state.jobs.some((job) => job.id === action.jobId) ? { ...state, jobs: state.jobs.filter((job) => job.id !== action.jobId) } : state;
    case 'studio-patch-job': {
      const index = state.jobs.findIndex((job) => job.id === action.jobId);
      if (index === -1) return state;
      return { ...state, jobs: state.jobs.map((job, i) => (i === index ? { ...job, ...action.patch } : job)) };
    }
    default:
      return assertNever(action, state);
  }
}
