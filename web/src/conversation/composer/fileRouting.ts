// Where picked, pasted and dropped files go: several pictures into the draft, one picture to the
// photo preview, anything else as the message's file.

const IMAGE_EXTENSIONS = new Set(['jpg', 'jpeg', 'png', 'gif', 'webp', 'bmp', 'avif', 'ico', 'tif', 'tiff', 'heic', 'heif']);
export const MAX_PHOTOS = 10;

export function is_image_file(file: { name: string; type: string }): boolean {
  if (file.type.toLowerCase().startsWith('image/')) return true;
  const dot = file.name.lastIndexOf('.');
  return dot !== -1 && IMAGE_EXTENSIONS.has(file.name.slice(dot + 1).toLowerCase());
}

export type FileRoute = { kind: 'none' } | { kind: 'images'; files: File[] } | { kind: 'preview'; file: File } | { kind: 'file'; file: File };

export function route_files(files: readonly File[], state: { supportsAttachments: boolean; isUploading: boolean }): FileRoute {
  if (!state.supportsAttachments || state.isUploading) return { kind: 'none' };
  const nonEmpty = files.filter((file) => file.size > 0);
  const images = nonEmpty.filter(is_image_file);
  if (images.length >= 2) return { kind: 'images', files: images };
  if (images.length === 1) return { kind: 'preview', file: images[0] };
  const other = nonEmpty.find((file) => !is_image_file(file));
  return other ? { kind: 'file', file: other } : { kind: 'none' };
}
