// Studio job frames turned into changes of the studio's jobs: a queued job comes whole, the later
// frames patch it, and a patch for a job the list does not hold reloads the list.
import type { FrameHandlers, ServerPayload } from '../realtime';

type StudioFrameType = 'studio.job.queued' | 'studio.job.running' | 'studio.job.done' | 'studio.job.failed' | 'studio.job.cancelled';

export type StudioJobPatch = Record<string, unknown> & { id: string };

export type StudioJobEnv = {
  upsert(job: StudioJobPatch): void;
  patch(id: string, patch: Record<string, unknown>): void;
  hasJob(id: string): boolean;
  reloadJobs(): void;
  now(): number;
};

function iso_from_ms(value: unknown, now: number): string {
  const ms = typeof value === 'number' && Number.isFinite(value) ? value : now;
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? new Date(now).toISOString() : date.toISOString();
}

const text_or = (value: unknown, fallback: string) => (typeof value === 'string' ? value : fallback);
const number_or_null = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : null);
const text_or_null = (value: unknown) => (typeof value === 'string' ? value : null);

function studio_job_from_queued(p: ServerPayload<'studio.job.queued'>, now: number): StudioJobPatch {
  const jobType = p.job_type === 'upscale' || p.job_type === 'bg_remove' ? p.job_type : 'generate';
  return {
    id: p.job_id,
    status: 'queued',
    job_type: jobType,
    tier: text_or(p.tier, 'nano'),
    prompt: text_or(p.prompt, ''),
    negative_prompt: text_or(p.negative_prompt, ''),
    aspect_ratio: text_or(p.aspect_ratio, '1:1'),
    preset_id: typeof p.preset_id === 'string' && p.preset_id !== '' ? p.preset_id : null,
    reference_blobs: Array.isArray(p.reference_blobs)
      ? p.reference_blobs.filter((b): b is string => typeof b === 'string' && b !== '')
      : [],
    created_at: iso_from_ms(p.created_at, now),
    ...(typeof p.queue_position === 'number' ? { queue_position: p.queue_position } : {}),
    started_at: null,
    finished_at: null,
    result_message_id: null,
    result_blob_id: null,
    result_width: null,
    result_height: null,
    error_message: null,
    credits_cost: 0,
    credits_refunded: false,
    upscaled: false,
    favorite: false,
  };
}

function apply_studio_frame<K extends StudioFrameType>(type: K, payload: ServerPayload<K>, env: StudioJobEnv): void {
  const now = env.now();
  if (type === 'studio.job.queued') {
    env.upsert(studio_job_from_queued(payload as ServerPayload<'studio.job.queued'>, now));
    return;
  }
  const id = (payload as { job_id: string }).job_id;
  let patch: Record<string, unknown>;
  if (type === 'studio.job.running') {
    const p = payload as ServerPayload<'studio.job.running'>;
    const startedMs = typeof p.started_at === 'number' && Number.isFinite(p.started_at) ? p.started_at : now;
    patch = { status: 'running', started_at: iso_from_ms(startedMs, now), started_at_ms: startedMs };
  } else if (type === 'studio.job.done') {
    const p = payload as ServerPayload<'studio.job.done'>;
    patch = {
      status: 'done',
      result_message_id: text_or_null(p.result_message_id),
      result_blob_id: text_or_null(p.result_blob_id),
      result_width: number_or_null(p.width),
      result_height: number_or_null(p.height),
      finished_at: iso_from_ms(p.finished_at, now),
      error_message: null,
      ...(typeof p.transparent_bg_result === 'boolean' ? { transparent_bg_result: p.transparent_bg_result } : {}),
    };
  } else if (type === 'studio.job.failed') {
    const p = payload as ServerPayload<'studio.job.failed'>;
    patch = { status: 'failed', error_message: text_or(p.error_message, 'Ошибка'), finished_at: iso_from_ms(p.finished_at, now) };
  } else {
    patch = { status: 'cancelled', finished_at: new Date(now).toISOString() };
  }
  env.patch(id, patch);
  if (!env.hasJob(id)) env.reloadJobs();
}

export function studio_job_frame_handlers(env: StudioJobEnv): Required<Pick<FrameHandlers, StudioFrameType>> {
  return {
    'studio.job.queued': (p) => apply_studio_frame('studio.job.queued', p, env),
    'studio.job.running': (p) => apply_studio_frame('studio.job.running', p, env),
    'studio.job.done': (p) => apply_studio_frame('studio.job.done', p, env),
    'studio.job.failed': (p) => apply_studio_frame('studio.job.failed', p, env),
    'studio.job.cancelled': (p) => apply_studio_frame('studio.job.cancelled', p, env),
  };
}
