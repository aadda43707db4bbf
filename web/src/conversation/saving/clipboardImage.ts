// Pictures to and from the clipboard.

function clipboard_accepts(type: string): boolean {
  const item = (globalThis as { ClipboardItem?: { supports?: (type: string) => boolean } }).ClipboardItem;
  try {
    return typeof item?.supports === 'function' && item.supports(type);
  } catch {
    return false;
  }
}

/** A picture the clipboard takes: PNG or a type it accepts as it is, else redrawn as PNG. */
export async function image_blob_for_clipboard(blob: Blob): Promise<Blob> {
  if (blob.type === 'image/png' || (blob.type && clipboard_accepts(blob.type))) return blob;
  const bitmap = await createImageBitmap(blob);
  const canvas = document.createElement('canvas');
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('CANVAS_CONTEXT_UNAVAILABLE');
  context.drawImage(bitmap, 0, 0);
  bitmap.close?.();
  const png = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
  if (!png) throw new Error('PNG_ENCODE_FAILED');
  return png;
}

/** Fetches a picture and writes it to the clipboard; failures carry a code, not a user text. */
export async function copy_image_to_clipboard(url: string): Promise<void> {
  const clipboard = typeof navigator === 'undefined' ? undefined : navigator.clipboard;
  if (!clipboard?.write) throw new Error('CLIPBOARD_WRITE_UNSUPPORTED');
  const ItemType = (globalThis as { ClipboardItem?: typeof ClipboardItem }).ClipboardItem;
  if (!ItemType) throw new Error('CLIPBOARD_ITEM_UNSUPPORTED');
  const response = await fetch(url);
  if (!response.ok) throw new Error(`IMAGE_FETCH_FAILED:${response.status}`);
  const blob = await image_blob_for_clipboard(await response.blob());
  await clipboard.write([new ItemType({ [blob.type]: blob })]);
}

type TransferLike = { items?: ArrayLike<{ kind: string; type: string; getAsFile(): File | null }> | null; files?: ArrayLike<File> | null };

/** The non-empty image files of a paste or drop: from its items, else from its file list. */
export function images_from_transfer(data: TransferLike | null | undefined): File[] {
  if (!data) return [];
  const is_image = (file: File | null): file is File => !!file && file.size > 0 && file.type.startsWith('image/');
  const fromItems = Array.from(data.items ?? [])
    .filter((item) => item.kind === 'file')
    .map((item) => item.getAsFile())
    .filter(is_image);
  if (fromItems.length > 0) return fromItems;
  return Array.from(data.files ?? []).filter(is_image);
}
