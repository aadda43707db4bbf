// Studio jobs as the client holds them: one generation, upscale or background removal each, read
// from the service's records, and the order the gallery keeps them in (newest first).

export type StudioJobStatus = 'queued' | 'running' | 'done' | 'failed' | 'cancelled';
export type StudioJobType = 'generate' | 'upscale' | 'bg_remove';

export type StudioJob = {
  id: string;
  preset_id: string | null;
  status: StudioJobStatus;
  job_type: StudioJobType;
  /** A model tier id; empty when the service named none (shown as "nano"). */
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
  /** Only from the running frame. */
  started_at_ms?: number;
  upscale_source_job_id: string | null;
  upscale_factor: number | null;
  upscale_backend: string | null;
  remove_bg: boolean;
  transparent_bg_result: boolean;
  is_favorite: boolean;
  /** Only from the queued frame. */
  queue_position?: number;
};

const STATUSES: readonly StudioJobStatus[] = ['queued', 'running', 'done', 'failed', 'cancelled'];
const TYPES: readonly StudioJobType[] = ['generate', 'upscale', 'bg_remove'];

function is_record(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function text_or_null(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

function number_or_null(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

function count(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

export function blob_ids(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((id): id is string => typeof id === 'string' && id !== '') : [];
}

/** Null for anything but an object with an id; every other field gets its default. */
export function normalize_studio_job(value: unknown): StudioJob | null {
  if (!is_record(value)) return null;
  const id = typeof value.id === 'string' || typeof value.id === 'number' ? String(value.id) : '';
  if (!id) return null;
  const job: StudioJob = {
    id,
    preset_id: text_or_null(value.preset_id),
    status: STATUSES.includes(value.status as StudioJobStatus) ? (value.status as StudioJobStatus) : 'queued',
    job_type: TYPES.includes(value.job_type as StudioJobType) ? (value.job_type as StudioJobType) : 'generate',
    tier: text(value.tier),
    prompt: text(value.prompt),
    negative_prompt: text(value.negative_prompt),
    aspect_ratio: text(value.aspect_ratio) || '1:1',
    reference_blobs: blob_ids(value.reference_blobs),
    result_message_id: text_or_null(value.result_message_id),
    result_blob_id: text_or_null(value.result_blob_id),
    result_width: number_or_null(value.result_width),
    result_height: number_or_null(value.result_height),
    credits_reserved: count(value.credits_reserved),
    credits_charged: count(value.credits_charged),
    error_message: text_or_null(value.error_message),
    created_at: text(value.created_at),
    started_at: text_or_null(value.started_at),
    finished_at: text_or_null(value.finished_at),
    upscale_source_job_id: text_or_null(value.upscale_source_job_id),
    upscale_factor: number_or_null(value.upscale_factor),
    upscale_backend: text_or_null(value.upscale_backend),
    remove_bg: value.remove_bg === true,
    transparent_bg_result: value.transparent_bg_result === true,
    is_favorite: value.is_favorite === true,
  };
  if (typeof value.queue_position === 'number' && Number.isFinite(value.queue_position)) job.queue_position = value.queue_position;
  return job;
}

function compare_text(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

/** Newest first by creation time, ties by id, the larger first. */
export function compare_jobs(a: Pick<StudioJob, 'id' | 'created_at'>, b: Pick<StudioJob, 'id' | 'created_at'>): number {
  const at = Date.parse(a.created_at);
  const bt = Date.parse(b.created_at);
  if (Number.isFinite(at) && Number.isFinite(bt) && at !== bt) return bt - at;
  if (!Number.isFinite(at) || !Number.isFinite(bt)) {
    const byText = compare_text(b.created_at, a.created_at);
    if (byText !== 0) return byText;
  }
  return compare_text(b.id, a.id);
}

export function sorted_jobs(jobs: readonly StudioJob[]): StudioJob[] {
  return [...jobs].sort(compare_jobs);
}
