// A picked file on its way to becoming an attachment: a clean name, the policy, videos made MP4,
// and the size rule last, since transcoding is what brings most videos under the limit.
import {
  check_attachment_size,
  clean_attachment_name,
  clean_attachment_type,
  is_attachment_allowed,
  is_video_file,
  REFUSED_TYPE_TEXT,
} from './attachmentPolicy';
import { transcode_video } from './videoTranscoding';
import type { PreparedFile } from './preparedFile';


/** `onVideoProgress` gets 0..1 while a video is being compressed. */
export async function prepare_picked_file(file: File, onVideoProgress?: (fraction: number) => void): Promise<PreparedFile> {
  const filename = clean_attachment_name(file.name);
  if (!is_attachment_allowed(filename, file.type ?? '')) throw new Error(REFUSED_TYPE_TEXT);
  const mime = clean_attachment_type(file.type);
  if (is_video_file(filename, mime)) {
    const video = await transcode_video(file, filename, onVideoProgress);
    if (video) return video;
  }
  check_attachment_size(file.size);
  const plainBytes = new Uint8Array(await file.arrayBuffer());
  check_attachment_size(plainBytes.length);
  return { plainBytes, mime, filename };
}
