// The upload protocol against a scripted service: what is sent, in which order, and what is
// retried. fetch and XMLHttpRequest are the process boundary and are faked; the rest is real.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { upload_dm_blob, upload_vault_blob, upload_workspace_blob } from './blobUploads';
import { PresignNotAvailableError } from './presignedUpload';
import type { TransferProgress } from './transferProgress';
import { is_transient_transfer_error, retry_pause_ms } from './transferRetry';

type Answer = { status: number; body?: unknown };
type Call = { method: string; url: string; body: unknown };

const WS = 'ws-1';
const TOPIC = 'topic-1';

let calls: Call[];
let script: Record<string, Answer[]>;

function answer_for(method: string, url: string): Answer {
  const key = `${method} ${url.split('?')[0]}`;
  const queue = script[key];
  if (!queue || queue.length === 0) throw new Error(`unexpected ${key}`);
  return queue.length > 1 ? queue.shift()! : queue[0];
}

function json_text(body: unknown): string {
  return body === undefined ? '' : JSON.stringify(body);
}

class FakeXhr {
  status = 0;
  responseText = '';
  upload: { onprogress: ((e: { lengthComputable: boolean; loaded: number; total: number }) => void) | null; onload: (() => void) | null } = {
    onprogress: null,
    onload: null,
  };
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  onabort: (() => void) | null = null;
  private method = '';
  private url = '';
  open(method: string, url: string) {
    this.method = method;
    this.url = url;
  }
  setRequestHeader() {}
  abort() {
    this.onabort?.();
  }
  send(body: Uint8Array) {
    calls.push({ method: this.method, url: this.url, body: body.length });
    const answer = answer_for(this.method, this.url);
    queueMicrotask(() => {
      if (answer.status === 0) return this.onerror?.();
      this.upload.onprogress?.({ lengthComputable: true, loaded: body.length, total: body.length });
      this.upload.onload?.();
      this.status = answer.status;
      this.responseText = json_text(answer.body);
      this.onload?.();
    });
  }
}

beforeEach(() => {
  calls = [];
  script = {};
  const store = new Map<string, string>([['quen_jwt', 'token-1']]);
  vi.stubGlobal('localStorage', {
    getItem: (key: string) => store.get(key) ?? null,
    setItem: (key: string, value: string) => store.set(key, value),
    removeItem: (key: string) => store.delete(key),
  });
  vi.stubGlobal('XMLHttpRequest', FakeXhr);
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    const method = init.method ?? 'GET';
    calls.push({ method, url, body: init.body ? JSON.parse(String(init.body)) : undefined });
    const answer = answer_for(method, url);
    if (answer.status === 0) throw new TypeError('Failed to fetch');
    return new Response(json_text(answer.body), { status: answer.status });
  });
  vi.spyOn(Math, 'random').mockReturnValue(0.5);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

/** Moves fake time on until the promise settles (the hash runs outside the fake clock). */
async function settle<T>(pending: Promise<T>): Promise<T> {
  let done = false;
  pending.then(
    () => (done = true),
    () => (done = true),
  );
  for (let i = 0; i < 200 && !done; i += 1) {
    await new Promise((resolve) => setImmediate(resolve));
    await vi.advanceTimersByTimeAsync(50);
  }
  return pending;
}

const bytes = new TextEncoder().encode('hello attachment');
const HELLO_SHA256 = '7fa36b95d5c98859ed72b4787f3c28b29eaa103970786755c9711cbb19be631c';

describe('topic uploads', () => {
  it('stop after presign when the service already holds the same bytes: no PUT, no confirm', async () => {
    script['POST /api/blob-presign'] = [{ status: 200, body: { blob_id: 'b-old', upload_url: null, deduplicated: true } }];
    const result = await upload_workspace_blob(WS, TOPIC, bytes);
    expect(result).toEqual({ blob_id: 'b-old' });
    expect(calls.map((c) => `${c.method} ${c.url.split('?')[0]}`)).toEqual(['POST /api/blob-presign']);
    const presign = calls[0].body as Record<string, unknown>;
    expect(presign).toMatchObject({ domain: 'workspace', workspace_id: WS, topic_id: TOPIC, byte_size: bytes.length });
    expect(presign.content_sha256_hex).toBe(HELLO_SHA256);
  });

  it('go presign, PUT to the signed URL, confirm; progress runs through the phases', async () => {
    script['POST /api/blob-presign'] = [{ status: 200, body: { blob_id: 'b-1', upload_url: 'https://127.0.0.1:8788/_storage/b-1?exp=1&sig=x', deduplicated: false } }];
    script['PUT https://127.0.0.1:8788/_storage/b-1'] = [{ status: 200 }];
    script['POST /api/blob-confirm'] = [{ status: 200, body: { blob_id: 'b-1' } }];
    const phases: string[] = [];
    const result = await upload_workspace_blob(WS, TOPIC, bytes, { report: (p: TransferProgress) => phases.push(p.phase) });
    expect(result).toEqual({ blob_id: 'b-1' });
    expect(calls.map((c) => c.method)).toEqual(['POST', 'PUT', 'POST']);
    expect(calls[2].body).toMatchObject({ domain: 'workspace', blob_id: 'b-1', workspace_id: WS, topic_id: TOPIC, byte_size: bytes.length });
    expect([...new Set(phases)]).toEqual(['preparing', 'requesting', 'uploading', 'processing', 'verifying']);
  });

  it('go straight to the direct upload when presign is not offered, without retrying presign', async () => {
    script['POST /api/blob-presign'] = [{ status: 404, body: { error: 'PRESIGN_NOT_AVAILABLE' } }];
    script[`POST /api/workspaces/${WS}/topics/${TOPIC}/blobs`] = [{ status: 200, body: { blob_id: 'b-direct' } }];
    expect(await upload_workspace_blob(WS, TOPIC, bytes)).toEqual({ blob_id: 'b-direct' });
    expect(calls.filter((c) => c.url.includes('blob-presign'))).toHaveLength(1);
  });

  it('retry a confirm answered 503 twice, then succeed', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    script['POST /api/blob-presign'] = [{ status: 200, body: { blob_id: 'b-1', upload_url: 'https://s/_storage/b-1', deduplicated: false } }];
    script['PUT https://s/_storage/b-1'] = [{ status: 200 }];
    script['POST /api/blob-confirm'] = [{ status: 503 }, { status: 503 }, { status: 200, body: { blob_id: 'b-1' } }];
    expect(await settle(upload_workspace_blob(WS, TOPIC, bytes))).toEqual({ blob_id: 'b-1' });
    expect(calls.filter((c) => c.url.includes('blob-confirm'))).toHaveLength(3);
  });

  it('fail at once with the service code when confirm refuses with 400', async () => {
    script['POST /api/blob-presign'] = [{ status: 200, body: { blob_id: 'b-1', upload_url: 'https://s/_storage/b-1', deduplicated: false } }];
    script['PUT https://s/_storage/b-1'] = [{ status: 200 }];
    script['POST /api/blob-confirm'] = [{ status: 400, body: { error: 'HASH_MISMATCH' } }];
    await expect(upload_workspace_blob(WS, TOPIC, bytes)).rejects.toThrow('HASH_MISMATCH');
    expect(calls.filter((c) => c.url.includes('blob-confirm'))).toHaveLength(1);
  });

  it('treat a storage 401 as a refused upload, never as the end of the session', async () => {
    script['POST /api/blob-presign'] = [{ status: 200, body: { blob_id: 'b-1', upload_url: 'https://s/_storage/b-1', deduplicated: false } }];
    script['PUT https://s/_storage/b-1'] = [{ status: 401 }];
    await expect(upload_workspace_blob(WS, TOPIC, bytes)).rejects.toThrow('хранилище отклонило загрузку (401)');
    expect(localStorage.getItem('quen_jwt')).toBe('token-1');
  });

  it('start the whole upload again after a storage 503, with a new presign', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    script['POST /api/blob-presign'] = [
      { status: 200, body: { blob_id: 'b-1', upload_url: 'https://s/_storage/b-1', deduplicated: false } },
      { status: 200, body: { blob_id: 'b-2', upload_url: 'https://s/_storage/b-2', deduplicated: false } },
    ];
    script['PUT https://s/_storage/b-1'] = [{ status: 503 }];
    script['PUT https://s/_storage/b-2'] = [{ status: 200 }];
    script['POST /api/blob-confirm'] = [{ status: 200, body: { blob_id: 'b-2' } }];
    expect(await settle(upload_workspace_blob(WS, TOPIC, bytes))).toEqual({ blob_id: 'b-2' });
  });

  it('read a presign answer without an upload URL as malformed', async () => {
    script['POST /api/blob-presign'] = [{ status: 200, body: { blob_id: 'b-1', deduplicated: false } }];
    await expect(upload_workspace_blob(WS, TOPIC, bytes)).rejects.toThrow('некорректный ответ presign');
  });
});

describe('vault and direct-chat uploads', () => {
  it('vault: presign carries no hash; the fall-back posts to the vault upload with the id in the query', async () => {
    script['POST /api/blob-presign'] = [{ status: 404, body: { error: 'PRESIGN_NOT_AVAILABLE' } }];
    script['POST /api/vault-upload'] = [{ status: 200, body: { blob_id: 'v-1' } }];
    expect(await upload_vault_blob('v/../x', bytes)).toEqual({ blob_id: 'v-1' });
    expect(calls[0].body).toEqual({ domain: 'vault', vault_id: 'v/../x', byte_size: bytes.length });
    expect(calls[1].url).toBe('/api/vault-upload?vault_id=v%2F..%2Fx');
  });

  it('direct chat: always one POST with the peer and the type in the query', async () => {
    script['POST /api/dm-uploads'] = [{ status: 200, body: { blob_id: 'd-1' } }];
    expect(await upload_dm_blob('peer&x=1', bytes, '  ')).toEqual({ blob_id: 'd-1' });
    expect(calls).toHaveLength(1);
    expect(calls[0].url).toBe('/api/dm-uploads?peer_id=peer%26x%3D1&mime=application%2Foctet-stream');
  });

  it('direct chat: a refusal fails with the service code; an answer without blob_id is malformed', async () => {
    script['POST /api/dm-uploads'] = [{ status: 403, body: { error: 'NOT_CONTACT' } }];
    await expect(upload_dm_blob('p', bytes, 'image/png')).rejects.toThrow('NOT_CONTACT');
    script['POST /api/dm-uploads'] = [{ status: 200, body: { id: 'x' } }];
    await expect(upload_dm_blob('p', bytes, 'image/png')).rejects.toThrow('некорректный ответ загрузки');
  });

  it('fail with "нет токена" before any request when signed out', async () => {
    localStorage.removeItem('quen_jwt');
    await expect(upload_dm_blob('p', bytes, 'image/png')).rejects.toThrow('нет токена');
    await expect(upload_workspace_blob(WS, TOPIC, bytes)).rejects.toThrow('нет токена');
    await expect(upload_vault_blob('v', bytes)).rejects.toThrow('нет токена');
    expect(calls).toHaveLength(0);
  });

  it('stop when cancelled, with the cancel text', async () => {
    const controller = new AbortController();
    controller.abort();
    script['POST /api/dm-uploads'] = [{ status: 200, body: { blob_id: 'd-1' } }];
    await expect(upload_dm_blob('p', bytes, 'image/png', { signal: controller.signal })).rejects.toThrow('загрузка отменена');
  });
});

describe('retry rules', () => {
  it.each([
    ['ошибка сети при загрузке в хранилище', true],
    ['Failed to fetch', true],
    ['OBJECT_NOT_FOUND', true],
    ['presign (502)', true],
    ['confirm (503)', true],
    ['хранилище отклонило загрузку (500)', true],
    ['хранилище отклонило загрузку (403)', false],
    ['presign (404)', false],
    ['Этот тип файла не разрешён', false],
    ['PRESIGN_NOT_AVAILABLE', false],
  ])('"%s" is transient: %s', (text, transient) => {
    expect(is_transient_transfer_error(new Error(text))).toBe(transient);
  });

  it('spreads pauses by ±20 % (at least ±40 ms) and never below 80 ms', () => {
    expect(retry_pause_ms(450, () => 0)).toBe(360);
    expect(retry_pause_ms(450, () => 0.9999)).toBe(540);
    expect(retry_pause_ms(100, () => 0)).toBe(80);
    expect(retry_pause_ms(1100, () => 0.5)).toBe(1100);
  });

  it('names the presign fall-back', () => {
    expect(new PresignNotAvailableError()).toMatchObject({ name: 'PresignNotAvailableError', message: 'PRESIGN_NOT_AVAILABLE' });
  });
});
