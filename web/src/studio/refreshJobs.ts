// Loading the active studio's gallery: the newest page afresh, and older pages on demand.
import { failure_text } from './refreshStudios';
import type { JobPage, JobPageQuery } from './jobsApi';
import type { StudioAction, StudioState } from './studioState';

export const JOB_PAGE_SIZE = 30;

export type JobLoadDeps = {
  list(query: JobPageQuery): Promise<JobPage>;
  getState(): StudioState;
  dispatch(action: StudioAction): void;
};

/** The newest page of the given studio, else the active one; quiet loads report nothing. */
export async function refresh_studio_jobs(deps: JobLoadDeps, { silent = false, studioId }: { silent?: boolean; studioId?: string | null } = {}): Promise<void> {
  const studio = studioId ?? deps.getState().activeStudioId ?? undefined;
  if (!silent) deps.dispatch({ type: 'studio-fetch-start' });
  try {
    const page = await deps.list({ studioId: studio, limit: JOB_PAGE_SIZE });
    deps.dispatch({ type: 'studio-jobs-loaded', jobs: page.jobs, hasMore: page.hasMore });
  } catch (error) {
    if (!silent) deps.dispatch({ type: 'studio-fetch-error', message: failure_text(error) });
  }
}

/** The page before the oldest job shown, while more exist and nothing is loading. */
export async function load_older_studio_jobs(deps: JobLoadDeps): Promise<void> {
  const { loading, hasMore, jobs, activeStudioId } = deps.getState();
  const last = jobs[jobs.length - 1];
  if (loading || !hasMore || !last) return;
  deps.dispatch({ type: 'studio-fetch-start' });
  try {
    const page = await deps.list({ studioId: activeStudioId ?? undefined, limit: JOB_PAGE_SIZE, before: { createdAt: last.created_at, id: last.id } });
    deps.dispatch({ type: 'studio-jobs-loaded', jobs: page.jobs, hasMore: page.hasMore, append: true });
  } catch (error) {
    deps.dispatch({ type: 'studio-fetch-error', message: failure_text(error) });
  }
}
