// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TOKEN_KEY } from '../session';
import { create_premium_checkout, get_premium_checkout, load_ai_usage, upscale_chat_image, UPSCALE_TIMEOUT_TEXT } from './aiApi';
import { favorite_studio_job, list_prompt_history, list_studio_jobs, submit_bg_remove, submit_generation, submit_upscale } from './jobsApi';
import { LongCallTimeoutError } from './longCalls';
import { create_preset_rest, generate_style_prompt, update_preset_rest } from './presetsApi';

type Sent = { method: string; path: string; body: unknown; headers: Headers };
type Answer = { status: number; body?: unknown };

function form_entries(form: FormData): [string, string][] {
  return [...form.entries()].map(([key, value]) => [key, typeof value === 'string' ? value : `file:${(value as File).name}`]);
}

function stub_service(...answers: Answer[]): Sent[] {
  const sent: Sent[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit = {}) => {
      const body = init.body instanceof FormData ? form_entries(init.body) : typeof init.body === 'string' ? JSON.parse(init.body) : init.body;
      sent.push({ method: init.method ?? 'GET', path: url.replace(/^[a-z]+:\/\/[^/]+/, ''), body, headers: new Headers(init.headers) });
      const answer = answers[Math.min(sent.length - 1, answers.length - 1)];
      return new Response(JSON.stringify(answer.body ?? {}), { status: answer.status });
    }),
  );
  return sent;
}

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem(TOKEN_KEY, 'token-1');
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('job calls', () => {
  it('pages by studio, limit and the last job, and reads the page', async () => {
    const sent = stub_service({ status: 200, body: { jobs: [{ id: 'j1' }, 'junk'], has_more: 1 } }, { status: 200, body: {} });
    expect(await list_studio_jobs({ studioId: 's1', limit: 30, before: { createdAt: '2026-01-01T00:00:00.000Z', id: 'j9' } })).toMatchObject({ jobs: [{ id: 'j1' }], hasMore: false });
    expect(sent[0].path).toBe('/api/studio/jobs?studio_id=s1&limit=30&before_created_at=2026-01-01T00%3A00%3A00.000Z&before_id=j9');
    expect(await list_studio_jobs()).toEqual({ jobs: [], hasMore: false });
    expect(sent[1].path).toBe('/api/studio/jobs');
  });

  it('submits a generation as a form with only the fields it has, and needs job_ids back', async () => {
    const sent = stub_service({ status: 200, body: { job_ids: ['j1', 'j2'] } }, { status: 200, body: {} });
    const ids = await submit_generation({ prompt: 'кот', negativePrompt: '', aspectRatio: '1:1', tier: 'nano', imageCount: 2, referenceBlobs: [], files: [] });
    expect(ids).toEqual(['j1', 'j2']);
    expect(sent[0].body).toEqual([
      ['job_type', 'generate'],
      ['prompt', 'кот'],
      ['negative_prompt', ''],
      ['aspect_ratio', '1:1'],
      ['image_gen_tier', 'nano'],
      ['image_count', '2'],
    ]);
    expect(sent[0].headers.get('content-type')).toBeNull();
    await expect(submit_generation({ studioId: 's', prompt: 'x', negativePrompt: '', aspectRatio: '1:1', tier: 'nano', imageCount: 1, presetId: 'p', referenceBlobs: ['b1'], files: [] })).rejects.toThrow('нет job_ids');
    expect(sent[1].body).toEqual(expect.arrayContaining([['studio_id', 's'], ['preset_id', 'p'], ['reference_blobs', '["b1"]']]));
  });

  it('submits an upscale and a background removal, reading job_id or the first of job_ids', async () => {
    const sent = stub_service({ status: 200, body: { job_id: 'u1' } }, { status: 200, body: { job_ids: ['b1'] } }, { status: 200, body: {} });
    expect(await submit_upscale({ sourceJobId: 'j1', factor: 2, backend: 'esrgan' })).toBe('u1');
    expect(await submit_bg_remove({ studioId: 's1', sourceJobId: 'j1' })).toBe('b1');
    await expect(submit_bg_remove({ sourceJobId: 'j1' })).rejects.toThrow('нет job_id');
    expect(sent[0].body).toEqual([['job_type', 'upscale'], ['upscale_source_job_id', 'j1'], ['upscale_factor', '2'], ['upscale_backend', 'esrgan']]);
    expect(sent[1].body).toEqual([['studio_id', 's1'], ['job_type', 'bg_remove'], ['upscale_source_job_id', 'j1']]);
  });

  it('fails with the labels the screens show', async () => {
    stub_service({ status: 402, body: { error: 'INSUFFICIENT_CREDITS' } });
    await expect(submit_upscale({ sourceJobId: 'j', factor: 4, backend: 'imagen' })).rejects.toThrow('INSUFFICIENT_CREDITS');
    stub_service({ status: 404, body: {} });
    await expect(favorite_studio_job('j', true)).rejects.toThrow('studio patch (404)');
    stub_service({ status: 200, body: { job: 5 } });
    await expect(favorite_studio_job('j', true)).rejects.toThrow('нет job');
  });

  it('reads the prompt history from items, else from prompts', async () => {
    stub_service({ status: 200, body: { prompts: [{ prompt: 'a', created_at: 't' }, 'b', 7] } }, { status: 200, body: { items: 'x' } });
    expect(await list_prompt_history('s1')).toEqual([{ prompt: 'a', created_at: 't' }, { prompt: 'b', created_at: '' }]);
    expect(await list_prompt_history()).toEqual([]);
  });
});

describe('submitting with upload progress', () => {
  class FakeRequest {
    static last: FakeRequest | undefined;
    upload = { onprogress: null as null | ((event: { lengthComputable: boolean; loaded: number; total: number }) => void) };
    onload: null | (() => void) = null;
    onerror: null | (() => void) = null;
    status = 0;
    responseText = '';
    headers: Record<string, string> = {};
    url = '';
    constructor() {
      FakeRequest.last = this;
    }
    open(_method: string, url: string) {
      this.url = url;
    }
    setRequestHeader(name: string, value: string) {
      this.headers[name] = value;
    }
    send() {}
  }

  const request = { prompt: 'x', negativePrompt: '', aspectRatio: '1:1', tier: 'nano', imageCount: 1, referenceBlobs: [], files: [] };

  it('reports the loaded share only while the total is known, then 1, with the bearer header alone', async () => {
    vi.stubGlobal('XMLHttpRequest', FakeRequest);
    FakeRequest.last = undefined;
    const progress: number[] = [];
    const done = submit_generation(request, (fraction) => progress.push(fraction));
    await vi.waitFor(() => expect(FakeRequest.last?.url).toMatch(/\/api\/studio\/jobs$/));
    const xhr = FakeRequest.last!;
    expect(xhr.headers).toEqual({ Authorization: 'Bearer token-1' });
    xhr.upload.onprogress?.({ lengthComputable: true, loaded: 50, total: 200 });
    xhr.upload.onprogress?.({ lengthComputable: false, loaded: 80, total: 0 });
    xhr.upload.onprogress?.({ lengthComputable: true, loaded: 300, total: 200 });
    xhr.status = 200;
    xhr.responseText = '{"job_ids":["j1"]}';
    xhr.onload?.();
    expect(await done).toEqual(['j1']);
    expect(progress).toEqual([0.25, 1, 1]);
  });

  it.each([
    ['a network failure', (xhr: FakeRequest) => xhr.onerror?.(), 'studio submit (network)'],
    ['a refusal with its code', (xhr: FakeRequest) => ((xhr.status = 402), (xhr.responseText = '{"error":"INSUFFICIENT_CREDITS"}'), xhr.onload?.()), 'INSUFFICIENT_CREDITS'],
    ['a refusal without one', (xhr: FakeRequest) => ((xhr.status = 500), (xhr.responseText = '<html>'), xhr.onload?.()), 'studio submit (500)'],
  ])('fails on %s', async (_name, finish, text) => {
    vi.stubGlobal('XMLHttpRequest', FakeRequest);
    FakeRequest.last = undefined;
    const done = submit_generation(request, () => undefined);
    await vi.waitFor(() => expect(FakeRequest.last).toBeDefined());
    finish(FakeRequest.last!);
    await expect(done).rejects.toThrow(text);
  });
});

describe('preset calls', () => {
  it('sends each given field, "" for none, and reads the preset', async () => {
    const sent = stub_service({ status: 200, body: { preset: { id: 'p1', name: 'A' } } }, { status: 200, body: { nope: 1 } });
    expect((await create_preset_rest({ name: 'A', tier: null, aspect_ratio: '4:3', reference_blobs: ['b'], sort_order: 2, pinned: false, color: null })).id).toBe('p1');
    expect(sent[0].body).toEqual([
      ['name', 'A'],
      ['tier', ''],
      ['aspect_ratio', '4:3'],
      ['reference_blobs', '["b"]'],
      ['sort_order', '2'],
      ['pinned', 'false'],
      ['color', ''],
    ]);
    await expect(update_preset_rest('p1', { name: 'B' })).rejects.toThrow('нет preset');
    expect(sent[1]).toMatchObject({ method: 'PATCH', path: '/api/studio/presets/p1', body: [['name', 'B']] });
  });

  it('drafts a style prompt, which must come back as text', async () => {
    const sent = stub_service({ status: 200, body: { style_prompt: '{content}, акварель' } }, { status: 200, body: { style_prompt: 5 } });
    expect(await generate_style_prompt({ tier: null, guidance: 'ярче', referenceBlobs: [], files: [] })).toBe('{content}, акварель');
    expect(sent[0].body).toEqual([['image_gen_tier', ''], ['guidance', 'ярче'], ['reference_blobs', '[]']]);
    await expect(generate_style_prompt({ tier: 'nano', guidance: '', referenceBlobs: [], files: [] })).rejects.toThrow('нет style_prompt');
  });

  it('gives up after 180 s with a time-out the editor can tell apart', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('fetch', vi.fn((_url: string, init: RequestInit) => new Promise((_resolve, reject) => init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))))));
    const saving = create_preset_rest({ name: 'A' });
    const outcome = expect(saving).rejects.toBeInstanceOf(LongCallTimeoutError);
    await vi.advanceTimersByTimeAsync(180_000);
    await outcome;
  });
});

describe('ai credit calls', () => {
  it('loads the usage, with the surface when one is given', async () => {
    const sent = stub_service({ status: 200, body: { used: 3, limit: 50 } });
    expect((await load_ai_usage('studio vessa')).used).toBe(3);
    expect(sent[0].path).toBe('/api/ai/usage?surface=studio+vessa');
  });

  it('asks for a checkout with the persona marks only when given, and checks the answer', async () => {
    const answer = { payment_id: 'p1', nspk_link: 'https://bank/p1', status: 'pending', credits: 375, amount_rub: 330 };
    const sent = stub_service({ status: 200, body: answer }, { status: 200, body: answer }, { status: 200, body: { payment_id: 'p1' } });
    expect(await create_premium_checkout({ tierId: ' c375 ' })).toMatchObject({ payment_id: 'p1', message_id: null, expires_at: 0, tier_id: '' });
    await create_premium_checkout({ tierId: 'c375', studioId: ' s1 ', inlineCheckout: true });
    expect(sent.map((s) => s.body)).toEqual([
      { tierId: 'c375' },
      { tierId: 'c375', meta: { ai_surface: 'studio_vessa', studio_id: 's1' }, inline_checkout: true },
    ]);
    await expect(create_premium_checkout({ tierId: 'c375' })).rejects.toThrow('invalid premium checkout response');
  });

  it('reads a checkout status and refuses an empty id before any request', async () => {
    const sent = stub_service({ status: 200, body: { payment_id: 'p/1', status: 'paid', paid_at: 5, receipt_url: 'https://r' } });
    expect(await get_premium_checkout(' p/1 ')).toMatchObject({ status: 'paid', paid_at: 5, receipt_url: 'https://r', nspk_link: '' });
    expect(sent[0].path).toBe('/api/ai/premium/checkout/p%2F1');
    await expect(get_premium_checkout('  ')).rejects.toThrow('payment_id required');
    expect(sent).toHaveLength(1);
  });

  it('upscales a chat picture, showing the service message of a refusal', async () => {
    const sent = stub_service({ status: 200, body: { message_id: 'm2' } }, { status: 400, body: { error: 'UPSCALE_TOO_LARGE', message: 'Изображение слишком большое' } }, { status: 500, body: {} });
    expect(await upscale_chat_image({ sourceMessageId: ' m1 ', factor: 3, outputFormat: 'png', backend: 'esrgan' })).toBe('m2');
    expect(sent[0].body).toEqual({ source_message_id: 'm1', upscale_factor: 'x3', output_format: 'png', upscale_backend: 'esrgan' });
    await expect(upscale_chat_image({ sourceMessageId: 'm1', factor: 2, outputFormat: 'png', backend: 'esrgan' })).rejects.toThrow('Изображение слишком большое');
    await expect(upscale_chat_image({ sourceMessageId: 'm1', factor: 2, outputFormat: 'png', backend: 'esrgan' })).rejects.toThrow('image-upscale (500)');
  });

  it('says the server took too long when an upscale runs past 180 s', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('fetch', vi.fn((_url: string, init: RequestInit) => new Promise((_resolve, reject) => init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))))));
    const asking = upscale_chat_image({ sourceMessageId: 'm1', factor: 2, outputFormat: 'png', backend: 'esrgan' });
    const outcome = expect(asking).rejects.toThrow(UPSCALE_TIMEOUT_TEXT);
    await vi.advanceTimersByTimeAsync(180_000);
    await outcome;
  });
});
