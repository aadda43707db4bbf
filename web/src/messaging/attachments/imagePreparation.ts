// Pictures are re-encoded as JPEG before upload: it drops metadata (location, camera) and bounds
// the size of what every receiver downloads.
import { is_image_name_or_type } from './attachmentPolicy';

export const UPLOAD_IMAGE_LONGEST_SIDE = 1280;
export const UPLOAD_JPEG_QUALITY = 0.82;

export const NOT_AN_IMAGE_TEXT = 'Выберите файл изображения';
export const BAD_IMAGE_SIZE_TEXT = 'Недопустимый размер изображения';
export const NO_CANVAS_TEXT = 'Canvas недоступен';
export const ENCODE_FAILED_TEXT = 'Не удалось закодировать изображение';

export type PreparedImage = { plainBytes: Uint8Array; width: number; height: number; mime: 'image/jpeg' };

export function is_image_file(file: File): boolean {
  return is_image_name_or_type(file.name, file.type);
}

/** The size that fits within `longest` on both sides, keeping the proportions; unchanged when it fits. */
export function fit_within(width: number, height: number, longest: number): { width: number; height: number } {
  if (width <= longest && height <= longest) return { width, height };
  const scale = longest / Math.max(width, height);
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

async function decode(file: Blob): Promise<ImageBitmap> {
  const bitmap = await createImageBitmap(file);
  if (bitmap.width < 1 || bitmap.height < 1) {
    bitmap.close();
    throw new Error(BAD_IMAGE_SIZE_TEXT);
  }
  return bitmap;
}

function encode_jpeg(bitmap: ImageBitmap, width: number, height: number): Promise<Blob> {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (!context) throw new Error(NO_CANVAS_TEXT);
  context.drawImage(bitmap, 0, 0, width, height);
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error(ENCODE_FAILED_TEXT))), 'image/jpeg', UPLOAD_JPEG_QUALITY);
  });
}

/** Decodes, fits within 1280 pixels and encodes as JPEG at 0.82, scaled or not. */
export async function prepare_image_for_upload(file: File): Promise<PreparedImage> {
  if (!is_image_file(file)) throw new Error(NOT_AN_IMAGE_TEXT);
  const bitmap = await decode(file);
  try {
    const size = fit_within(bitmap.width, bitmap.height, UPLOAD_IMAGE_LONGEST_SIDE);
    const jpeg = await encode_jpeg(bitmap, size.width, size.height);
    return { plainBytes: new Uint8Array(await jpeg.arrayBuffer()), width: size.width, height: size.height, mime: 'image/jpeg' };
  } finally {
    bitmap.close();
  }
}

/** The file itself when it fits within `longest`; else a JPEG named "<name>-resized.jpg". */
export async function downscale_image(file: File, longest: number): Promise<File> {
  const bitmap = await decode(file);
  try {
    if (bitmap.width <= longest && bitmap.height <= longest) return file;
    const size = fit_within(bitmap.width, bitmap.height, longest);
    const jpeg = await encode_jpeg(bitmap, size.width, size.height);
    const dot = file.name.lastIndexOf('.');
    const stem = (dot >= 0 ? file.name.slice(0, dot) : file.name) || 'image';
    return new File([jpeg], `${stem}-resized.jpg`, { type: 'image/jpeg' });
  } finally {
    bitmap.close();
  }
}
