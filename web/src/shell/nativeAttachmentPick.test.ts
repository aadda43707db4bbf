import { describe, expect, it, vi } from 'vitest';
import { create_native_pickers, type PickedEntry, type PickerDeps } from './nativeAttachmentPick';

function setup(options: { native?: boolean; android?: boolean; files?: PickedEntry[]; photo?: () => Promise<{ base64String?: string; format?: string }>; fetchStatus?: number; permissions?: () => Promise<unknown> } = {}) {
  const calls: string[] = [];
  const deps: PickerDeps = {
    is_native: () => options.native ?? true,
    is_android: () => options.android ?? false,
    file_picker: () => ({
      plugin: {
        requestPermissions: options.permissions ?? (async () => calls.push('permissions')),
        pickImages: async ({ limit }) => {
          calls.push(`images:${limit}`);
          return { files: options.files ?? [] };
        },
        pickFiles: async ({ limit }) => {
          calls.push(`files:${limit}`);
          return { files: options.files ?? [] };
        },
      },
    }),
    camera: () => ({ plugin: { getPhoto: options.photo ?? (async () => ({})) } }),
    file_url: (path) => `https://localhost/_capacitor_file_${path}`,
    fetch: vi.fn(async (url: string) =>
      new Response(new Blob([`from ${url}`], { type: 'image/webp' }), { status: options.fetchStatus ?? 200 }),
    ),
    now: () => 1700000000000,
  };
  return { pickers: create_native_pickers(deps), calls, deps };
}

describe('native attachment pickers', () => {
  it('do nothing outside the mobile host', async () => {
    const { pickers, calls } = setup({ native: false });
    expect(await pickers.pickChatImagesNative(3)).toBeNull();
    expect(await pickers.pickChatFileNative()).toBeNull();
    expect(await pickers.takeChatPhotoNative()).toBeNull();
    expect(calls).toEqual([]);
  });

  it('on Android ask for permissions first and go on after a refusal', async () => {
    const { pickers } = setup({
      android: true,
      permissions: () => Promise.reject(new Error('denied')),
      files: [{ name: 'a.png', mimeType: 'image/png', data: btoa('png!') }],
    });
    const files = await pickers.pickChatImagesNative(2);
    expect(files?.map((file) => [file.name, file.type, file.size])).toEqual([['a.png', 'image/png', 4]]);
  });

  it('fetches entries that come only with a native path, typed by the picker, else by the data', async () => {
    const { pickers, deps } = setup({ files: [{ name: 'b', path: '/data/b' }, { name: 'c', path: '/data/c', mimeType: 'image/heic' }] });
    const files = await pickers.pickChatImagesNative(5);
    expect(files?.map((file) => file.type)).toEqual(['image/webp', 'image/heic']);
    expect(deps.fetch).toHaveBeenCalledWith('https://localhost/_capacitor_file_/data/b');
  });

  it.each([
    [{ files: [{ name: 'x', path: '/p' }], fetchStatus: 404 }, 'fetch file failed: 404'],
    [{ files: [{ name: 'x' }] }, 'no file data in picker result'],
  ])('reports a file it cannot read (%#)', async (options, message) => {
    const { pickers } = setup(options);
    await expect(pickers.pickChatFileNative()).rejects.toThrow(message);
  });

  it.each([
    ['png', 'photo-1700000000000.png', 'image/png'],
    ['jpeg', 'photo-1700000000000.jpeg', 'image/jpeg'],
    [undefined, 'photo-1700000000000.jpeg', 'image/jpeg'],
  ])('a camera photo in %s becomes %s', async (format, name, type) => {
    const { pickers } = setup({ photo: async () => ({ base64String: btoa('photo'), format }) });
    const file = await pickers.takeChatPhotoNative();
    expect([file?.name, file?.type]).toEqual([name, type]);
  });

  it('a failed or empty capture gives nothing', async () => {
    expect(await setup({ photo: () => Promise.reject(new Error('cancelled')) }).pickers.takeChatPhotoNative()).toBeNull();
    expect(await setup({ photo: async () => ({}) }).pickers.takeChatPhotoNative()).toBeNull();
  });
});
