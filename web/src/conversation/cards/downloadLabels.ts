import type { DownloadProgress } from './attachmentTransfer';
import { format_byte_size } from './sizeLabel';

function percent(progress: DownloadProgress): number | null {
  return progress.total > 0 ? Math.min(100, Math.max(0, Math.round((progress.loaded / progress.total) * 100))) : null;
}

/** The button's text while a download runs. */
export function download_button_label(progress: DownloadProgress | null): string {
  if (!progress) return 'Скачиваем…';
  if (progress.phase === 'processing') return 'Подготавливаем…';
  const pct = percent(progress);
  if (pct !== null) return `Скачиваем ${pct}%`;
  return progress.loaded > 0 ? `Скачиваем ${format_byte_size(progress.loaded)}…` : 'Скачиваем…';
}

/** The line under the card while a download runs. */
export function download_line(progress: DownloadProgress | null): string {
  if (!progress) return 'Скачивание…';
  if (progress.phase === 'processing') return 'Расшифровка и подготовка файла…';
  const pct = percent(progress);
  if (pct !== null) {
    return progress.loaded > 0 ? `${format_byte_size(progress.loaded)} из ${format_byte_size(progress.total)} · ${pct}%` : `${pct}%`;
  }
  return progress.loaded > 0 ? `Загружено ${format_byte_size(progress.loaded)}…` : 'Скачивание…';
}
