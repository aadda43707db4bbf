// The studio.job.* frames as changes of the studio state: a queued job joins the list (whatever
// studio is open), and each later step patches it. A step for a job the list does not hold asks
// for a quiet reload of the list.
import { blob_ids, type StudioJob } from './studioJobs';
import type { StudioAction } from './studioState';

export type StudioJobFrameType = 'studio.job.queued' | 'studio.job.running' | 'studio.job.done' | 'studio.job.failed' | 'studio.job.cancelled';

export const STUDIO_JOB_FRAME_TYPES: readonly StudioJobFrameType[] = [
  'studio.job.queued',
  'studio.job.running',
  'studio.job.done',
  'studio.job.failed',
  'studio.job.cancelled',
];

type Payload = Record<string, unknown> & { job_id: string };

function ms_or(value: unknown, now: number): number {
  return typeof value === 'number' && Number.isFinite(value) && !Number.isNaN(new Date(value).getTime()) ? value : now;
}

function iso(ms: number): string {
  return new Date(ms).toISOString();
}

const text_or = (value: unknown, fallback: string) => (typeof value === 'string' ? value : fallback);
const text_or_null = (value: unknown) => (typeof value === 'string' ? value : null);
const number_or_null = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : null);

/** The job a queued frame announces: no result yet, no credits counted, not a favourite. */
export function job_from_queued(p: Payload, now: number): StudioJob {
  const job: StudioJob = {
    id: p.job_id,
    preset_id: typeof p.preset_id === 'string' && p.preset_id !== '' ? p.preset_id : null,
    status: 'queued',
    job_type: p.job_type === 'upscale' || p.job_type === 'bg_remove' ? p.job_type : 'generate',
    tier: text_or(p.tier, 'nano'),
    prompt: text_or(p.prompt, ''),
    negative_prompt: text_or(p.negative_prompt, ''),
    aspect_ratio: text_or(p.aspect_ratio, '1:1'),
    reference_blobs: blob_ids(p.reference_blobs),
    result_message_id: null,
    result_blob_id: null,
    result_width: null,
    result_height: null,
    credits_reserved: 0,
    credits_charged: 0,
    error_message: null,
    created_at: iso(ms_or(p.created_at, now)),
    started_at: null,
    finished_at: null,
    upscale_source_job_id: null,
    upscale_factor: null,
    upscale_backend: null,
    remove_bg: false,
    transparent_bg_result: false,
    is_favorite: false,
  };
  if (typeof p.queue_position === 'number' && Number.isFinite(p.queue_position)) job.queue_position = p.queue_position;
  return job;
}

/** The state change a job frame makes; `now` dates what the frame leaves undated. */
export function job_frame_action(type: StudioJobFrameType, p: Payload, now: number): StudioAction {
  switch (type) {
    case 'studio.job.queued':
      return { type: 'studio-job-upsert', job: job_from_queued(p, now) };
    case 'studio.job.running': {
      const started = ms_or(p.started_at, now);
      return { type: 'studio-patch-job', jobId: p.job_id, patch: { status: 'running', started_at: iso(started), started_at_ms: started } };
    }
    case 'studio.job.done':
      return {
        type: 'studio-patch-job',
        jobId: p.job_id,
        patch: {
          status: 'done',
          result_message_id: text_or_null(p.result_message_id),
          result_blob_id: text_or_null(p.result_blob_id),
          result_width: number_or_null(p.width),
          result_height: number_or_null(p.height),
          finished_at: iso(ms_or(p.finished_at, now)),
          error_message: null,
          ...(typeof p.transparent_bg_result === 'boolean' ? { transparent_bg_result: p.transparent_bg_result } : {}),
        },
      };
    case 'studio.job.failed':
      return {
        type: 'studio-patch-job',
        jobId: p.job_id,
        patch: { status: 'failed', error_message: text_or(p.error_message, 'Ошибка'), finished_at: iso(ms_or(p.finished_at, now)) },
      };
    case 'studio.job.cancelled':
      return { type: 'studio-patch-job', jobId: p.job_id, patch: { status: 'cancelled', finished_at: iso(now) } };
  }
}

export type JobFrameDeps = {
  dispatch(action: StudioAction): void;
  jobs(): readonly Pick<StudioJob, 'id'>[];
  /** A quiet reload of the active studio's jobs. */
  reload(): void;
  now(): number;
};

/** Applies one job frame; a later step of a job the list lacks reloads the list quietly. */
export function apply_job_frame(type: StudioJobFrameType, payload: Payload, deps: JobFrameDeps): void {
  const isKnown = deps.jobs().some((job) => job.id === payload.job_id);
  deps.dispatch(job_frame_action(type, payload, deps.now()));
  if (type !== 'studio.job.queued' && !isKnown) deps.reload();
}
