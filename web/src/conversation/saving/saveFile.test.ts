import { describe, expect, it, vi } from 'vitest';
import { clean_file_name, save_file_from_url, save_text_file, type SaveDeps } from './saveFile';

function deps(overrides: Partial<SaveDeps> = {}): SaveDeps & { calls: string[] } {
  const calls: string[] = [];
  return {
    calls,
    platform: () => 'web',
    save_dialog: vi.fn(async () => '/home/u/a.pdf'),
    write_file: vi.fn(async () => undefined),
    fetch_blob: vi.fn(async () => new Blob([new Uint8Array([1, 2, 3])], { type: 'application/pdf' })),
    is_narrow: () => false,
    share_for: () => null,
    download: vi.fn((_blob: Blob, name: string) => void calls.push(`download ${name}`)),
    mobile: () => ({
      files: { writeFile: vi.fn(async ({ path }: { path: string }) => ({ uri: `file:///cache/${path}` })) },
      share: { share: vi.fn(async () => undefined) },
    }),
    now: () => 1700000000000,
    random_suffix: () => 'abcd1234',
    ...overrides,
  };
}

describe('clean_file_name', () => {
  it.each([
    ['a/b:c?.pdf', 'a_b_c_.pdf'],
    ['   ', 'download'],
    ['..\\..\\etc|x*"<>', '.._.._etc_x____'],
    [' report.pdf ', 'report.pdf'],
  ])('%j becomes %j', (name, cleaned) => {
    expect(clean_file_name(name)).toBe(cleaned);
  });
});

describe('save_file_from_url in the desktop host', () => {
  it('writes the fetched bytes to the path the dialog returned, and only there', async () => {
    const d = deps({ platform: () => 'desktop' });
    const result = await save_file_from_url('blob:x', 'a/b.pdf', d);
    expect(d.save_dialog).toHaveBeenCalledWith({ title: 'Сохранить файл', defaultPath: 'a_b.pdf' });
    expect(d.write_file).toHaveBeenCalledWith('/home/u/a.pdf', new Uint8Array([1, 2, 3]));
    expect(result).toEqual({ kind: 'desktop', hint: 'Файл сохранён: /home/u/a.pdf' });
  });

  it('treats a dialog closed without a path as a cancel and fetches nothing', async () => {
    const d = deps({ platform: () => 'desktop', save_dialog: vi.fn(async () => null) });
    expect(await save_file_from_url('blob:x', 'a.pdf', d)).toEqual({ kind: 'cancelled' });
    expect(d.fetch_blob).not.toHaveBeenCalled();
    expect(d.write_file).not.toHaveBeenCalled();
  });

  it('throws a failed fetch to the caller', async () => {
    const d = deps({ platform: () => 'desktop', fetch_blob: vi.fn(async () => Promise.reject(new Error('HTTP 404'))) });
    await expect(save_file_from_url('https://x', 'a.pdf', d)).rejects.toThrow('HTTP 404');
    expect(d.write_file).not.toHaveBeenCalled();
  });

  it('writes a text as UTF-8', async () => {
    const d = deps({ platform: () => 'desktop' });
    await save_text_file('key.json', '{"ключ":1}', d);
    expect(d.write_file).toHaveBeenCalledWith('/home/u/a.pdf', new TextEncoder().encode('{"ключ":1}'));
  });
});

describe('save_file_from_url in a browser', () => {
  it('downloads on a wide screen', async () => {
    const d = deps();
    expect(await save_file_from_url('blob:x', 'a.pdf', d)).toEqual({ kind: 'web' });
    expect(d.calls).toEqual(['download a.pdf']);
  });

  it.each([
    [Object.assign(new Error('x'), { name: 'AbortError' }), { kind: 'cancelled' }],
    [new Error('Share canceled'), { kind: 'cancelled' }],
    [new Error('The user denied the share request'), { kind: 'cancelled' }],
    [new Error('Permission denied'), { kind: 'web' }],
  ])('on a narrow screen a share failing with %s gives %j', async (error, expected) => {
    const d = deps({ is_narrow: () => true, share_for: () => async () => Promise.reject(error) });
    expect(await save_file_from_url('blob:x', 'a.pdf', d)).toEqual(expected);
  });

  it('shares on a narrow screen when the page can share the file', async () => {
    const share = vi.fn(async () => undefined);
    const d = deps({ is_narrow: () => true, share_for: () => share });
    const result = await save_file_from_url('blob:x', 'a.pdf', d);
    expect(result.kind).toBe('web_webShare');
    expect((share.mock.calls[0] as unknown as [{ files: File[] }])[0].files[0].name).toBe('a.pdf');
  });
});

describe('save_file_from_url in the mobile host', () => {
  it('writes a stash file in the cache and opens the share sheet', async () => {
    const d = deps({ platform: () => 'android' });
    const plugins = d.mobile();
    d.mobile = () => plugins;
    const result = await save_file_from_url('blob:x', 'photo.jpg', d);
    expect(plugins.files.writeFile).toHaveBeenCalledWith({
      path: 'ZEV/stash/1700000000000_abcd1234_photo.jpg',
      data: 'AQID',
      directory: 'CACHE',
      recursive: true,
    });
    expect(plugins.share.share).toHaveBeenCalledWith({
      title: 'photo.jpg',
      files: ['file:///cache/ZEV/stash/1700000000000_abcd1234_photo.jpg'],
      dialogTitle: 'Сохранить или отправить',
    });
    expect(result).toMatchObject({ kind: 'native' });
  });

  it('reads a dismissed sheet as a cancel and throws other failures', async () => {
    const dismissed = deps({ platform: () => 'ios' });
    const p1 = dismissed.mobile();
    p1.share.share = vi.fn(async () => Promise.reject(new Error('Share canceled')));
    dismissed.mobile = () => p1;
    expect(await save_file_from_url('blob:x', 'a', dismissed)).toEqual({ kind: 'cancelled' });
    const broken = deps({ platform: () => 'ios' });
    const p2 = broken.mobile();
    p2.share.share = vi.fn(async () => Promise.reject(new Error('disk full')));
    broken.mobile = () => p2;
    await expect(save_file_from_url('blob:x', 'a', broken)).rejects.toThrow('disk full');
  });
});
