import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { attachment_transfer } from './attachmentTransfer';
import { download_dm_blob, path_id } from './blobDownloads';
import { clear_signed_url_cache, get_dm_blob_url, get_workspace_blob_url } from './signedUrls';

let requested: string[];
let answer: (url: string) => Response;

beforeEach(() => {
  requested = [];
  const store = new Map<string, string>([['quen_jwt', 'token-1']]);
  vi.stubGlobal('localStorage', {
    getItem: (key: string) => store.get(key) ?? null,
    setItem: (key: string, value: string) => store.set(key, value),
    removeItem: (key: string) => store.delete(key),
  });
  vi.stubGlobal('fetch', async (url: string) => {
    requested.push(url);
    return answer(url);
  });
  clear_signed_url_cache();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const signed = (expiresAt: number | string) => () => new Response(JSON.stringify({ url: '/_blob/t', expires_at: expiresAt }), { status: 200 });

describe('ids in download paths', () => {
  it.each(['', '.', '..', 42, null])('refuses %j as a path segment', (id) => {
    expect(() => path_id(id)).toThrow('некорректная ссылка на вложение');
  });

  it.each([
    ['%2e%2e', '%252e%252e'],
    ['../../api/me', '..%2F..%2Fapi%2Fme'],
    ['a?b#c', 'a%3Fb%23c'],
  ])('encodes %s as one segment', (id, encoded) => {
    expect(path_id(id)).toBe(encoded);
  });

  it('sends no request for a reference whose blob id climbs out of its path', async () => {
    await expect(download_dm_blob('..')).rejects.toThrow('некорректная ссылка на вложение');
    await expect(attachment_transfer.download({ kind: 'file', storage: 'server', workspace_id: '..', blob_id: 'b', mime: 'x', filename: 'f', byte_length: 1 }, { vaultId: null }, () => undefined, new AbortController().signal)).rejects.toThrow();
    expect(requested).toEqual([]);
  });

  it('reports progress and returns the bytes; a refusal carries the service code', async () => {
    answer = () => new Response(new Uint8Array([1, 2, 3]), { status: 200, headers: { 'content-length': '3' } });
    const phases: string[] = [];
    expect(Array.from(await download_dm_blob('b-1', { report: (p) => phases.push(`${p.phase}:${p.loaded}/${p.total}`) }))).toEqual([1, 2, 3]);
    expect(phases).toEqual(['downloading:3/3', 'processing:3/3']);
    expect(requested).toEqual(['/api/dm-uploads/b-1']);
    answer = () => new Response(JSON.stringify({ error: 'NOT_FOUND' }), { status: 404 });
    await expect(download_dm_blob('b-2')).rejects.toThrow('NOT_FOUND');
    answer = () => new Response('<html>', { status: 502 });
    await expect(download_dm_blob('b-3')).rejects.toThrow('ошибка скачивания (502)');
  });
});

describe('signed URLs', () => {
  it('reuse an entry until 45 s before it expires, and share one request between viewers', async () => {
    const now = Date.now() / 1000;
    answer = signed(now + 600);
    const [a, b] = await Promise.all([get_dm_blob_url('b-1'), get_dm_blob_url('b-1')]);
    expect(a).toBe('/_blob/t');
    expect(b).toBe(a);
    await get_dm_blob_url('b-1');
    expect(requested).toHaveLength(1);

    answer = signed(String(now + 40));
    await get_dm_blob_url('b-2', 'thumb');
    await get_dm_blob_url('b-2', 'thumb');
    expect(requested.slice(1)).toEqual(['/api/dm-uploads/b-2/signed-url?display=thumb', '/api/dm-uploads/b-2/signed-url?display=thumb']);
  });

  it('keep separate entries per type, and leave none after a failure', async () => {
    answer = signed(Date.now() / 1000 + 600);
    await get_workspace_blob_url('w', 'b', 'image/png');
    await get_workspace_blob_url('w', 'b', '');
    expect(requested).toEqual([
      '/api/workspaces/w/blobs/b/signed-url?mime=image%2Fpng',
      '/api/workspaces/w/blobs/b/signed-url?mime=application%2Foctet-stream',
    ]);
    answer = () => new Response(JSON.stringify({ url: '/_blob/t' }), { status: 200 });
    await expect(get_dm_blob_url('b-9')).rejects.toThrow('некорректный ответ сервера');
    answer = signed(Date.now() / 1000 + 600);
    await expect(get_dm_blob_url('b-9')).resolves.toBe('/_blob/t');
  });
});
