// Media made for the tests with Debian's ffmpeg: nothing is downloaded or checked in.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

/** A short clip with picture and sound (VP8 and Opus in WebM, which both engines decode). */
export function make_test_video(seconds = 2, size = '320x180'): Buffer {
  const dir = mkdtempSync(join(tmpdir(), 'zev-video-'));
  try {
    const out = join(dir, 'clip.webm');
    execFileSync('ffmpeg', [
      '-hide_banner', '-loglevel', 'error',
      '-f', 'lavfi', '-i', `testsrc=duration=${seconds}:size=${size}:rate=15`,
      '-f', 'lavfi', '-i', `sine=frequency=440:duration=${seconds}`,
      '-c:v', 'libvpx', '-deadline', 'realtime', '-cpu-used', '8', '-b:v', '300k', '-c:a', 'libopus', '-shortest', out,
    ]);
    return readFileSync(out);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
