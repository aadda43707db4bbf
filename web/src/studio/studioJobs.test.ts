import { describe, expect, it, vi } from 'vitest';
import { apply_job_frame, job_frame_action } from './jobFrames';
import { load_older_studio_jobs, refresh_studio_jobs } from './refreshJobs';
import { normalize_studio_job, type StudioJob } from './studioJobs';
import { initial_studio_state, studio_reducer, type StudioAction, type StudioState } from './studioState';

const job = (id: string, created_at: string, over: Partial<StudioJob> = {}): StudioJob => ({
  ...(normalize_studio_job({ id, created_at }) as StudioJob),
  ...over,
});

const run = (state: StudioState, ...actions: StudioAction[]) => actions.reduce(studio_reducer, state);
const ids = (state: StudioState) => state.jobs.map((j) => j.id);

describe('studio job records', () => {
  it('reads every field by its rule', () => {
    expect(
      normalize_studio_job({
        id: 7,
        status: 'exploded',
        job_type: 'video',
        reference_blobs: ['b1', '', 3, 'b2'],
        result_width: '1024',
        credits_reserved: 12,
        remove_bg: 'true',
        is_favorite: true,
        queue_position: 2,
        aspect_ratio: '',
        prompt: '<img src=x onerror=alert(1)>',
      }),
    ).toMatchObject({
      id: '7',
      status: 'queued',
      job_type: 'generate',
      reference_blobs: ['b1', 'b2'],
      result_width: null,
      credits_reserved: 12,
      credits_charged: 0,
      remove_bg: false,
      is_favorite: true,
      queue_position: 2,
      aspect_ratio: '1:1',
      tier: '',
      prompt: '<img src=x onerror=alert(1)>',
    });
  });

  it.each([[null], ['j1'], [[{ id: 'j' }]], [{ prompt: 'no id' }]])('refuses %j', (raw) => {
    expect(normalize_studio_job(raw)).toBeNull();
  });
});

describe('studio reducer: jobs', () => {
  const base = run(initial_studio_state, { type: 'studio-jobs-loaded', jobs: [job('a', '2026-01-01T00:00:01.000Z'), job('c', '2026-01-01T00:00:03.000Z')], hasMore: true });

  it('keeps jobs newest first, ties by the larger id', () => {
    const next = run(base, { type: 'studio-job-upsert', job: job('b', '2026-01-01T00:00:03.000Z') }, { type: 'studio-job-upsert', job: job('d', '2026-01-01T00:00:02.000Z') });
    expect(ids(next)).toEqual(['c', 'b', 'd', 'a']);
  });

  it('appends only new ids of an older page, and an empty page keeps the gallery', () => {
    const more = run(base, { type: 'studio-fetch-start' }, { type: 'studio-jobs-loaded', jobs: [job('a', '2026-01-01T00:00:01.000Z'), job('0', '2025-12-31T00:00:00.000Z')], hasMore: false, append: true });
    expect(ids(more)).toEqual(['c', 'a', '0']);
    expect(more).toMatchObject({ hasMore: false, loading: false, loadError: null });
    const empty = run(base, { type: 'studio-jobs-loaded', jobs: [], hasMore: false, append: true });
    expect(ids(empty)).toEqual(['c', 'a']);
    expect(ids(run(base, { type: 'studio-jobs-loaded', jobs: [], hasMore: false }))).toEqual([]);
  });

  it('merges an upsert field by field and patches without re-sorting', () => {
    const merged = run(base, { type: 'studio-job-upsert', job: { ...job('a', '2026-01-01T00:00:01.000Z'), status: 'running' } });
    expect(merged.jobs.find((j) => j.id === 'a')?.status).toBe('running');
    const patched = run(base, { type: 'studio-patch-job', jobId: 'a', patch: { created_at: '2027-01-01T00:00:00.000Z' } });
    expect(ids(patched)).toEqual(['c', 'a']);
    expect(run(base, { type: 'studio-patch-job', jobId: 'zz', patch: { status: 'done' } })).toBe(base);
    expect(ids(run(base, { type: 'studio-job-remove', jobId: 'c' }))).toEqual(['a']);
  });

  it('marks loading and failures', () => {
    const loading = run(base, { type: 'studio-fetch-start' });
    expect(loading).toMatchObject({ loading: true, loadError: null });
    expect(run(loading, { type: 'studio-fetch-error', message: 'studio jobs (500)' })).toMatchObject({ loading: false, loadError: 'studio jobs (500)' });
  });
});

describe('job frames', () => {
  const NOW = Date.parse('2026-05-05T10:00:00.000Z');

  it('turns a queued frame into a new job with only the well-typed fields', () => {
    const action = job_frame_action('studio.job.queued', { job_id: 'j1', created_at: 'soon', job_type: 'upscale', preset_id: '', reference_blobs: ['b', 5], queue_position: 3 }, NOW);
    expect(action).toEqual({
      type: 'studio-job-upsert',
      job: expect.objectContaining({
        id: 'j1',
        status: 'queued',
        job_type: 'upscale',
        tier: 'nano',
        aspect_ratio: '1:1',
        preset_id: null,
        reference_blobs: ['b'],
        queue_position: 3,
        created_at: '2026-05-05T10:00:00.000Z',
        credits_reserved: 0,
        is_favorite: false,
      }),
    });
  });

  it.each([
    ['studio.job.running', { job_id: 'j', started_at: 1000 }, { status: 'running', started_at: '1970-01-01T00:00:01.000Z', started_at_ms: 1000 }],
    [
      'studio.job.done',
      { job_id: 'j', result_blob_id: 'b', width: 1024, height: '576', transparent_bg_result: true, finished_at: 2000 },
      { status: 'done', result_blob_id: 'b', result_message_id: null, result_width: 1024, result_height: null, transparent_bg_result: true, error_message: null, finished_at: '1970-01-01T00:00:02.000Z' },
    ],
    ['studio.job.failed', { job_id: 'j' }, { status: 'failed', error_message: 'Ошибка', finished_at: '2026-05-05T10:00:00.000Z' }],
    ['studio.job.cancelled', { job_id: 'j', finished_at: 5 }, { status: 'cancelled', finished_at: '2026-05-05T10:00:00.000Z' }],
  ] as const)('patches the job for %s', (type, payload, patch) => {
    expect(job_frame_action(type, payload, NOW)).toEqual({ type: 'studio-patch-job', jobId: 'j', patch });
  });

  it('reloads quietly when a later step names a job the list does not hold', () => {
    const reload = vi.fn();
    const deps = { dispatch: vi.fn(), jobs: () => [{ id: 'known' }], reload, now: () => NOW };
    apply_job_frame('studio.job.done', { job_id: 'known' }, deps);
    apply_job_frame('studio.job.queued', { job_id: 'new' }, deps);
    expect(reload).not.toHaveBeenCalled();
    apply_job_frame('studio.job.failed', { job_id: 'other' }, deps);
    expect(reload).toHaveBeenCalledTimes(1);
  });
});

describe('loading the gallery', () => {
  const page = (jobs: StudioJob[], hasMore: boolean) => ({ jobs, hasMore });

  function harness(state: StudioState, list: (query: unknown) => Promise<{ jobs: StudioJob[]; hasMore: boolean }>) {
    let current = state;
    const dispatched: string[] = [];
    const deps = {
      list: vi.fn(list),
      getState: () => current,
      dispatch: (action: StudioAction) => {
        dispatched.push(action.type);
        current = studio_reducer(current, action);
      },
    };
    return { deps, dispatched, state: () => current };
  }

  it('loads the active studio newest first, quietly when asked', async () => {
    const start = { ...initial_studio_state, activeStudioId: 's1' };
    const h = harness(start, async () => page([job('j1', '2026-01-01T00:00:00.000Z')], true));
    await refresh_studio_jobs(h.deps);
    expect(h.deps.list).toHaveBeenCalledWith({ studioId: 's1', limit: 30 });
    expect(h.dispatched).toEqual(['studio-fetch-start', 'studio-jobs-loaded']);
    const quiet = harness(start, async () => {
      throw new Error('studio jobs (500)');
    });
    await refresh_studio_jobs(quiet.deps, { silent: true, studioId: 's2' });
    expect(quiet.deps.list).toHaveBeenCalledWith({ studioId: 's2', limit: 30 });
    expect(quiet.dispatched).toEqual([]);
  });

  it('asks for the page before the oldest job only while more exist and nothing loads', async () => {
    const shown = run({ ...initial_studio_state, activeStudioId: 's1' }, { type: 'studio-jobs-loaded', jobs: [job('b', '2026-01-02T00:00:00.000Z'), job('a', '2026-01-01T00:00:00.000Z')], hasMore: true });
    const h = harness(shown, async () => page([job('0', '2025-12-01T00:00:00.000Z')], false));
    await load_older_studio_jobs(h.deps);
    expect(h.deps.list).toHaveBeenCalledWith({ studioId: 's1', limit: 30, before: { createdAt: '2026-01-01T00:00:00.000Z', id: 'a' } });
    expect(ids(h.state())).toEqual(['b', 'a', '0']);
    await load_older_studio_jobs(h.deps);
    expect(h.deps.list).toHaveBeenCalledTimes(1);
  });
});
