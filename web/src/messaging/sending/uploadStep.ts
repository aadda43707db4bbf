// An upload while the composer's progress line follows it; a failure is shown and reported as
// null, so a send that needs the blob simply stops.
import { MAX_ATTACHMENT_BYTES, run_upload_task, type UploadTaskOptions } from '../attachments';
import { error_text, show_failure, type MessagingEnv } from '../messagingEnv';
import type { Destination } from './destinations';

/** Checks the size first; `tooLargeText` is the kind's own wording. */
export function fits_size(env: MessagingEnv, bytes: Uint8Array, tooLargeText: string): boolean {
  if (bytes.length <= MAX_ATTACHMENT_BYTES) return true;
  show_failure(env, tooLargeText);
  return false;
}

export type UploadLabels = { start?: string; processing?: string };

/** The blob id, or null after the failure was shown. */
export async function upload_step(env: MessagingEnv, dest: Destination, bytes: Uint8Array, mime: string, labels: UploadLabels = {}): Promise<string | null> {
  const options: UploadTaskOptions = { size: bytes.length };
  if (labels.start) options.initial = { phase: 'preparing', loaded: 0, total: bytes.length, label: labels.start };
  if (labels.processing) options.labels = { processing: labels.processing };
  try {
    return await run_upload_task(
      (upload) => env.dispatch({ type: 'set-chat-upload', upload }),
      (report) => env.blobs.upload(dest, bytes, mime, report),
      options,
    );
  } catch (error) {
    show_failure(env, error_text(error));
    return null;
  }
}
