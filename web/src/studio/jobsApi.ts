// The studio's job calls: the gallery's pages, submissions, favourites, deletion and the prompt
// history. Each fails with the answer's `error`, else its label and the status.
import { api_path, bearer_headers, rest_call } from '../session';
import { api_url } from '../shell';
import { append_references } from './referenceFiles';
import { normalize_studio_job, type StudioJob } from './studioJobs';

export type JobPage = { jobs: StudioJob[]; hasMore: boolean };

export type JobPageQuery = {
  studioId?: string;
  limit?: number;
  /** Both or neither: the page before this job. */
  before?: { createdAt: string; id: string };
};

export async function list_studio_jobs(query: JobPageQuery = {}): Promise<JobPage> {
  const { body } = await rest_call('/api/studio/jobs', {
    label: 'studio jobs',
    query: {
      studio_id: query.studioId,
      limit: query.limit,
      before_created_at: query.before?.createdAt,
      before_id: query.before?.id,
    },
  });
  const list = Array.isArray(body.jobs) ? body.jobs : [];
  return { jobs: list.map(normalize_studio_job).filter((job): job is StudioJob => job !== null), hasMore: body.has_more === true };
}

export type GenerationRequest = {
  studioId?: string;
  prompt: string;
  negativePrompt: string;
  aspectRatio: string;
  tier: string;
  imageCount: number;
  presetId?: string;
  referenceBlobs: readonly string[];
  files: readonly File[];
};

export type UploadProgress = (fraction: number) => void;

async function generation_form(request: GenerationRequest): Promise<FormData> {
  const form = new FormData();
  if (request.studioId) form.append('studio_id', request.studioId);
  form.append('job_type', 'generate');
  form.append('prompt', request.prompt);
  form.append('negative_prompt', request.negativePrompt);
  form.append('aspect_ratio', request.aspectRatio);
  form.append('image_gen_tier', request.tier);
  form.append('image_count', String(request.imageCount));
  if (request.presetId) form.append('preset_id', request.presetId);
  if (request.referenceBlobs.length > 0) form.append('reference_blobs', JSON.stringify(request.referenceBlobs));
  await append_references(form, request.files);
  return form;
}

function job_ids_of(body: Record<string, unknown>): string[] {
  if (!Array.isArray(body.job_ids)) throw new Error('нет job_ids');
  return body.job_ids.filter((id): id is string => typeof id === 'string');
}

/**
 * Posts a plain request so the upload can be watched: the bearer header only, no time-out.
 * Progress is reported only while the total is known, and 1 at the end.
 */
function post_with_progress(path: string, form: FormData, onProgress: UploadProgress): Promise<Record<string, unknown>> {
  const headers = bearer_headers();
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('POST', api_url(path));
    for (const [name, value] of Object.entries(headers)) request.setRequestHeader(name, value);
    request.upload.onprogress = (event) => {
      if (event.lengthComputable) onProgress(Math.min(1, Math.max(0, event.loaded / Math.max(1, event.total))));
    };
    request.onerror = () => reject(new Error('studio submit (network)'));
    request.onload = () => {
      let answer: Record<string, unknown> = {};
      try {
        const parsed: unknown = JSON.parse(request.responseText);
        if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) answer = parsed as Record<string, unknown>;
      } catch {
        // An unparsable answer counts as an empty one.
      }
      if (request.status < 200 || request.status > 299) {
        reject(new Error(typeof answer.error === 'string' && answer.error ? answer.error : `studio submit (${request.status})`));
        return;
      }
      onProgress(1);
      resolve(answer);
    };
    request.send(form);
  });
}

/** The ids of the new jobs. */
export async function submit_generation(request: GenerationRequest, onProgress?: UploadProgress): Promise<string[]> {
  const form = await generation_form(request);
  if (onProgress) return job_ids_of(await post_with_progress('/api/studio/jobs', form, onProgress));
  const { body } = await rest_call('/api/studio/jobs', { method: 'POST', body: form, label: 'studio submit' });
  return job_ids_of(body);
}

function single_job_id(body: Record<string, unknown>): string {
  if (typeof body.job_id === 'string' && body.job_id) return body.job_id;
  const first = Array.isArray(body.job_ids) ? body.job_ids[0] : undefined;
  if (typeof first === 'string' && first) return first;
  throw new Error('нет job_id');
}

export async function submit_upscale(request: { studioId?: string; sourceJobId: string; factor: 2 | 4; backend: string }): Promise<string> {
  const form = new FormData();
  if (request.studioId) form.append('studio_id', request.studioId);
  form.append('job_type', 'upscale');
  form.append('upscale_source_job_id', request.sourceJobId);
  form.append('upscale_factor', String(request.factor));
  form.append('upscale_backend', request.backend);
  const { body } = await rest_call('/api/studio/jobs', { method: 'POST', body: form, label: 'studio upscale' });
  return single_job_id(body);
}

export async function submit_bg_remove(request: { studioId?: string; sourceJobId: string }): Promise<string> {
  const form = new FormData();
  if (request.studioId) form.append('studio_id', request.studioId);
  form.append('job_type', 'bg_remove');
  form.append('upscale_source_job_id', request.sourceJobId);
  const { body } = await rest_call('/api/studio/jobs', { method: 'POST', body: form, label: 'studio bg-remove' });
  return single_job_id(body);
}

export async function delete_studio_job(jobId: string): Promise<void> {
  await rest_call(api_path`/api/studio/jobs/${jobId}`, { method: 'DELETE', label: 'studio delete' });
}

export async function favorite_studio_job(jobId: string, isFavorite: boolean): Promise<StudioJob> {
  const { body } = await rest_call(api_path`/api/studio/jobs/${jobId}`, { method: 'PATCH', json: { is_favorite: isFavorite }, label: 'studio patch' });
  const job = normalize_studio_job(body.job);
  if (!job) throw new Error('нет job');
  return job;
}

export type PromptHistoryItem = { prompt: string; created_at: string };

export async function list_prompt_history(studioId?: string): Promise<PromptHistoryItem[]> {
  const { body } = await rest_call('/api/studio/prompt-history', { label: 'prompt history', query: { studio_id: studioId } });
  const list = Array.isArray(body.items) ? body.items : Array.isArray(body.prompts) ? body.prompts : [];
  return list.flatMap((item): PromptHistoryItem[] => {
    if (typeof item === 'string') return [{ prompt: item, created_at: '' }];
    if (typeof item !== 'object' || item === null || Array.isArray(item)) return [];
    const { prompt, created_at } = item as Record<string, unknown>;
    return typeof prompt === 'string' ? [{ prompt, created_at: typeof created_at === 'string' ? created_at : '' }] : [];
  });
}
