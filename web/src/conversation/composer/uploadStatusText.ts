import type { UploadProgress } from '../core';
import { format_byte_size } from '../cards/sizeLabel';

export function upload_percent(upload: UploadProgress): number | null {
  if (!(upload.total > 0)) return null;
  return Math.min(100, Math.max(0, Math.round((upload.loaded / upload.total) * 100)));
}

/** The status word of an upload by its phase. */
export function upload_status_text(upload: UploadProgress): string {
  switch (upload.phase) {
    case 'preparing':
      return 'готовим...';
    case 'hashing':
      return 'считаем хэш...';
    case 'requesting':
      return 'подключаем хранилище...';
    case 'retrying':
      return `повторяем${upload.attempt && upload.attempt >= 2 ? ` (${upload.attempt})` : ''}...`;
    case 'verifying':
      return 'проверяем...';
    case 'processing':
      return 'сохраняем на сервере...';
    case 'uploading': {
      const percent = upload_percent(upload);
      return percent === null ? 'отправляем...' : `${percent}%`;
    }
    default:
      return '';
  }
}

/** "1.5 МБ / 3.0 МБ" while uploading with a known total. */
export function upload_detail(upload: UploadProgress): string | null {
  if (upload.phase !== 'uploading' || !(upload.total > 0)) return upload.detail ?? null;
  return `${format_byte_size(upload.loaded)} / ${format_byte_size(upload.total)}`;
}
