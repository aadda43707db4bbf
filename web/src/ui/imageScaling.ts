// Pictures are scaled down before cropping so the crop stage never holds a huge bitmap.

const CROP_SOURCE_EDGE = 2048;

export async function scaled_for_cropping(file: File): Promise<{ url: string; width: number; height: number }> {
  if (!file.type.startsWith('image/')) throw new Error('Выберите файл изображения');
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file);
  } catch {
    throw new Error('Выберите файл изображения');
  }
  try {
    if (bitmap.width < 1 || bitmap.height < 1) throw new Error('Недопустимый размер изображения');
    const scale = Math.min(1, CROP_SOURCE_EDGE / Math.max(bitmap.width, bitmap.height));
    const canvas = document.createElement('canvas');
    canvas.width = Math.max(1, Math.round(bitmap.width * scale));
    canvas.height = Math.max(1, Math.round(bitmap.height * scale));
    canvas.getContext('2d')?.drawImage(bitmap, 0, 0, canvas.width, canvas.height);
    const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
    if (!blob) throw new Error('Недопустимый размер изображения');
    return { url: URL.createObjectURL(blob), width: canvas.width, height: canvas.height };
  } finally {
    bitmap.close?.();
  }
}

/** "<base name>-crop.png", "photo-crop.png" for a name without a base. */
export function cropped_file_name(name: string): string {
  const dot = name.lastIndexOf('.');
  const base = (dot > 0 ? name.slice(0, dot) : dot === 0 ? '' : name).trim();
  return `${base || 'photo'}-crop.png`;
}
