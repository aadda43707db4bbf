// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TOKEN_KEY } from '../../session';
import { clear_doc_asset_urls, doc_asset_signed_url } from './assetSignedUrl';
import { doc_asset_id, public_file_url, resolve_doc_file_url } from './assetUrls';

const W = '6f1c0c1e-0b3a-4c55-9a1f-3f1e2d3c4b5a';
const B = 'A1B2C3D4-E5F6-4711-8ABC-DEF012345678';
const V = '11111111-2222-3333-8444-555555555555';

function stub_signed(expiresInS: number) {
  const asked: string[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string) => {
      asked.push(url.replace(/^[a-z]+:\/\/[^/]+/, ''));
      return new Response(JSON.stringify({ url: `/_blob/signed-${asked.length}`, expires_at: Math.floor(Date.now() / 1000) + expiresInS }), { status: 200 });
    }),
  );
  return asked;
}

beforeEach(() => {
  localStorage.setItem(TOKEN_KEY, 'token-1');
  clear_doc_asset_urls();
});
afterEach(() => vi.unstubAllGlobals());

describe('page file addresses', () => {
  it.each([
    ['/api/docs/assets/abc', 'abc'],
    ['/api/docs/assets/a%20b?x=1#y', 'a b'],
    ['https://elsewhere.example/api/docs/assets/abc', 'abc'],
    ['/api/docs/assets/abc/', null],
    ['/api/docs/assets/abc/more', null],
    ['/api/docs/assets/', null],
    ['/api/docs/assets/%E0%A4%A', null],
    ['/api/docs/assets-signed/abc', null],
  ])('%j names the asset %j', (url, id) => {
    expect(doc_asset_id(url)).toBe(id);
  });

  it('resolves stored service forms to signed URLs and leaves everything else alone', async () => {
    const asked = stub_signed(600);
    const cases: Array<[string, string | null]> = [
      [`/api/workspaces/${W}/blobs/${B}/`, `/api/workspaces/${W}/blobs/${B}/signed-url?mime=image%2Fjpeg`],
      [`/api/workspaces/${W}//blobs-signed/${B}?mime=video/mp4`, `/api/workspaces/${W}/blobs/${B}/signed-url?mime=video%2Fmp4`],
      [`api/vault-upload/${V}`, `/api/vault-upload/${V}/signed-url?mime=image%2Fjpeg`],
      [`/api/dm-uploads-signed/${V}`, `/api/dm-uploads/${V}/signed-url`],
      [`/api/workspaces/not-a-uuid/blobs/${B}`, null],
      ['https://images.example/cat.png', null],
      ['javascript:alert(1)', null],
    ];
    for (const [url, request] of cases) {
      const before = asked.length;
      const resolved = await resolve_doc_file_url(url);
      if (request === null) {
        expect(resolved, url).toBe(url);
        expect(asked.length, url).toBe(before);
      } else {
        expect(asked.at(-1), url).toBe(request);
        expect(resolved, url).toMatch(/\/_blob\/signed-/);
      }
    }
  });

  it('reuses a signed URL with more than 30 s left and asks again otherwise; a failure is not kept', async () => {
    const asked = stub_signed(600);
    const first = await doc_asset_signed_url('a1');
    expect(await doc_asset_signed_url('a1')).toBe(first);
    expect(asked).toHaveLength(1);

    clear_doc_asset_urls();
    stub_signed(20);
    const short = await doc_asset_signed_url('a2');
    expect(await doc_asset_signed_url('a2')).not.toBe(short);

    vi.stubGlobal('fetch', vi.fn(async () => new Response('{}', { status: 500 })));
    await expect(doc_asset_signed_url('a3')).rejects.toThrow('docs asset signed url (500)');
    const again = stub_signed(600);
    await doc_asset_signed_url('a3');
    expect(again).toHaveLength(1);
  });

  it('sends a public link its own page files through the link, without a token', () => {
    expect(public_file_url('tok/en', '/api/docs/assets/a1')).toMatch(/\/api\/public\/docs\/tok%2Fen\/assets\/a1$/);
    expect(public_file_url('tok', 'https://images.example/x.png')).toBe('https://images.example/x.png');
  });
});
