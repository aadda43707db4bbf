// Studio job frames turned into studio state changes.
import type { ServerPayload } from './frames';
import type { FrameRouterDeps } from './routerDeps';

type StudioFrameType = 'studio.job.queued' | 'studio.job.running' | 'studio.job.done' | 'studio.job.failed' | 'studio.job.cancelled';

function iso_from_ms(value: unknown, now: number): string {
  const ms = typeof value === 'number' && Number.isFinite(value) ? value : now;
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? new Date(now).toISOString() : date.toISOString();
}

const text_or = (value: unknown, fallback: string) => (typeof value === 'string' ? value : fallback);
const number_or_null = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : null);
const text_or_null = (value: unknown) => (typeof value === 'string' ? value : null);

export function studio_job_from_queued(p: ServerPayload<'studio.job.queued'>, now: number): Record<string, unknown> & { id: string } {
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

export function apply_studio_frame<K extends StudioFrameType>(type: K, payload: ServerPayload<K>, deps: FrameRouterDeps): void {
  const now = Date.now();
  if (type === 'studio.job.queued') {
    deps.dispatchStudio({ type: 'studio-job-upsert', job: studio_job_from_queued(payload as ServerPayload<'studio.job.queued'>, now) });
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
  deps.dispatchStudio({ type: 'studio-job-patch', id, patch });
  if (!deps.getStudioJobs().some((job) => job.id === id)) deps.refreshStudioJobs();
}
