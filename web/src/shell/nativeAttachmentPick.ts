// The mobile host's pickers for chat attachments, loaded on first use by the composer. The
// Camera and FilePicker plugins are the mobile host's; this is the slice of them the client
// calls, registered by name so the desktop and browser builds never touch them.
import { Capacitor, registerPlugin } from '@capacitor/core';
import { base64_to_bytes } from '../host';
import { is_android_native, is_native_shell } from './platform';

export type PickedEntry = {
  name?: string;
  mimeType?: string;
  path?: string;
  /** Base64 content, when the picker read the file itself. */
  data?: string;
  blob?: Blob;
};

export type FilePickerPlugin = {
  requestPermissions(): Promise<unknown>;
  pickImages(options: { limit: number; readData: boolean }): Promise<{ files: PickedEntry[] }>;
  pickFiles(options: { limit: number; readData: boolean }): Promise<{ files: PickedEntry[] }>;
};

export type CameraPlugin = {
  getPhoto(options: {
    quality: number;
    allowEditing: boolean;
    resultType: 'base64';
    source: 'CAMERA';
  }): Promise<{ base64String?: string; format?: string }>;
};

export type PickerDeps = {
  is_native(): boolean;
  is_android(): boolean;
  /** Each plugin inside a record: a plugin proxy answers every property, `then` included. */
  file_picker(): { plugin: FilePickerPlugin };
  camera(): { plugin: CameraPlugin };
  file_url(path: string): string;
  fetch(url: string): Promise<Response>;
  now(): number;
};

export function create_native_pickers(deps: PickerDeps) {
  async function entry_to_file(entry: PickedEntry, index: number): Promise<File> {
    const name = entry.name || `file-${index + 1}`;
    if (entry.blob) return new File([entry.blob], name, { type: entry.mimeType || entry.blob.type || 'application/octet-stream' });
    if (entry.data) {
      return new File([base64_to_bytes(entry.data)], name, { type: entry.mimeType || 'application/octet-stream' });
    }
    if (entry.path) {
      const response = await deps.fetch(deps.file_url(entry.path));
      if (!response.ok) throw new Error(`fetch file failed: ${response.status}`);
      const blob = await response.blob();
      return new File([blob], name, { type: entry.mimeType || blob.type || 'application/octet-stream' });
    }
    throw new Error('no file data in picker result');
  }

  async function ask_android_permissions(): Promise<void> {
    if (!deps.is_android()) return;
    try {
      await deps.file_picker().plugin.requestPermissions();
    } catch {
      // A refusal still lets the system picker open with what it may show.
    }
  }

  async function pickChatImagesNative(limit = 1): Promise<File[] | null> {
    if (!deps.is_native()) return null;
    await ask_android_permissions();
    const result = await deps.file_picker().plugin.pickImages({ limit, readData: true });
    return Promise.all((result.files ?? []).slice(0, limit).map(entry_to_file));
  }

  async function pickChatImageNative(): Promise<File | null> {
    const files = await pickChatImagesNative(1);
    return files?.[0] ?? null;
  }

  async function pickChatFileNative(): Promise<File | null> {
    if (!deps.is_native()) return null;
    await ask_android_permissions();
    const result = await deps.file_picker().plugin.pickFiles({ limit: 1, readData: true });
    const first = result.files?.[0];
    return first ? entry_to_file(first, 0) : null;
  }

  async function takeChatPhotoNative(): Promise<File | null> {
    if (!deps.is_native()) return null;
    try {
      const photo = await deps.camera().plugin.getPhoto({
        quality: 85,
        allowEditing: false,
        resultType: 'base64',
        source: 'CAMERA',
      });
      if (!photo.base64String) return null;
      const isPng = photo.format === 'png';
      return new File([base64_to_bytes(photo.base64String)], `photo-${deps.now()}.${isPng ? 'png' : 'jpeg'}`, {
        type: isPng ? 'image/png' : 'image/jpeg',
      });
    } catch {
      return null;
    }
  }

  return { pickChatImagesNative, pickChatImageNative, pickChatFileNative, takeChatPhotoNative };
}

const live = create_native_pickers({
  is_native: is_native_shell,
  is_android: is_android_native,
  file_picker: () => ({ plugin: registerPlugin<FilePickerPlugin>('FilePicker') }),
  camera: () => ({ plugin: registerPlugin<CameraPlugin>('Camera') }),
  file_url: (path) => Capacitor.convertFileSrc(path),
  fetch: (url) => fetch(url),
  now: () => Date.now(),
});

export const { pickChatImagesNative, pickChatImageNative, pickChatFileNative, takeChatPhotoNative } = live;
