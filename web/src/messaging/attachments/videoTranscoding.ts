// The door to video compression: the encoder library is large and most sessions never attach a
// video, so it lives in its own chunk, loaded here on first use.
import type { PreparedFile } from './preparedFile';

export { VIDEO_TOO_LARGE_TEXT } from './video/transcodeTexts';

/**
 * The video as MP4 within the size limit, or null when it cannot be converted (the picked file is
 * then sent as it is). Fails only when even the smaller pass stays above the limit.
 */
export async function transcode_video(file: File, cleanName: string, onProgress?: (fraction: number) => void): Promise<PreparedFile | null> {
  let transcoder: typeof import('./video/videoTranscoder');
  try {
    transcoder = await import('./video/videoTranscoder');
  } catch {
    return null;
  }
  return transcoder.transcode_to_mp4(file, cleanName, onProgress);
}
