// Runs an upload while the composer's progress line (`chatUpload`) follows it.
import { play_ui_sound } from '../../shell';
import type { UploadProgress } from '../chatTypes';
import type { ProgressReporter, TransferPhase, TransferProgress } from './transferProgress';

export const PHASE_LABELS: Readonly<Record<TransferPhase, string>> = Object.freeze({
  preparing: 'Готовим вложение...',
  hashing: 'Готовим вложение...',
  requesting: 'Запрашиваем слот загрузки...',
  uploading: 'Отправляем вложение...',
  verifying: 'Проверяем загрузку...',
  retrying: 'Повторяем загрузку...',
  processing: 'Сохраняем на сервере...',
  downloading: '',
});

export type UploadTaskOptions = {
  /** The size to show while an event has none. */
  size?: number;
  /** The first state shown; {preparing, its label} when absent. */
  initial?: TransferProgress;
  /** Labels that replace the phase labels above. */
  labels?: Partial<Record<TransferPhase, string>>;
};

export function as_chat_upload(event: TransferProgress, options: UploadTaskOptions): UploadProgress {
  const label = event.label ?? options.labels?.[event.phase] ?? PHASE_LABELS[event.phase];
  const upload: UploadProgress = { phase: event.phase, label, loaded: event.loaded, total: event.total ?? options.size ?? 0 };
  if (event.detail !== undefined) upload.detail = event.detail;
  if (event.approximate !== undefined) upload.approximate = event.approximate;
  if (event.attempt !== undefined) upload.attempt = event.attempt;
  return upload;
}

export async function run_upload_task<T>(
  setUpload: (upload: UploadProgress | null) => void,
  task: (report: ProgressReporter) => Promise<T>,
  options: UploadTaskOptions = {},
): Promise<T> {
  setUpload(as_chat_upload(options.initial ?? { phase: 'preparing', loaded: 0, total: options.size ?? null }, options));
  try {
    const result = await task((event) => setUpload(as_chat_upload(event, options)));
    play_ui_sound('uploadSuccess');
    return result;
  } finally {
    setUpload(null);
  }
}
