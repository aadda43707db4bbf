// Video compression to MP4 with Mediabunny. This module and the library form a chunk of their own,
// loaded the first time someone attaches a video.
import {
  ALL_FORMATS,
  BlobSource,
  BufferTarget,
  Conversion,
  Input,
  Mp4OutputFormat,
  Output,
  QUALITY_LOW,
  QUALITY_MEDIUM,
  type Quality,
} from 'mediabunny';
import { is_android_native } from '../../../shell';
import { MAX_ATTACHMENT_BYTES, replace_extension } from '../attachmentPolicy';
import { VIDEO_TOO_LARGE_TEXT } from './transcodeTexts';
import { install_webcodecs_shim } from './webCodecsShim';


type Acceleration = 'prefer-software' | 'prefer-hardware' | 'no-preference';
type Pass = { width: number; quality: Quality; from: number; to: number };

const FIRST_PASS: Pass = { width: 1280, quality: QUALITY_MEDIUM, from: 0, to: 0.5 };
const SECOND_PASS: Pass = { width: 720, quality: QUALITY_LOW, from: 0.5, to: 1 };

async function convert(file: Blob, pass: Pass, acceleration: Acceleration, onProgress?: (fraction: number) => void): Promise<Uint8Array | null> {
  const input = new Input({ source: new BlobSource(file), formats: ALL_FORMATS });
  try {
    const target = new BufferTarget();
    const output = new Output({ format: new Mp4OutputFormat(), target });
    const conversion = await Conversion.init({
      input,
      output,
      video: { width: pass.width, quality: pass.quality, forceTranscode: true, hardwareAcceleration: acceleration },
      audio: { quality: pass.quality, forceTranscode: true },
      showWarnings: false,
    });
    if (!conversion.isValid) return null;
    if (onProgress) conversion.onProgress = (progress) => onProgress(pass.from + (pass.to - pass.from) * progress);
    await conversion.execute();
    const buffer = target.buffer;
    return buffer && buffer.byteLength > 0 ? new Uint8Array(buffer) : null;
  } finally {
    input.dispose();
  }
}

/**
 * One pass. Where no encoder takes the preferred acceleration (a machine without a hardware
 * encoder refuses "prefer-hardware" outright, and only when the encoder is configured), the same
 * pass again without a preference.
 */
async function run_pass(file: Blob, pass: Pass, onProgress?: (fraction: number) => void): Promise<Uint8Array | null> {
  const preferred: Acceleration = is_android_native() ? 'prefer-software' : 'prefer-hardware';
  for (const acceleration of [preferred, 'no-preference'] as const) {
    try {
      const result = await convert(file, pass, acceleration, onProgress);
      if (result) return result;
    } catch {
      // the next preference, or nothing
    }
  }
  return null;
}

/** The video as MP4 within the size limit; null when it cannot be converted at all. */
export async function transcode_to_mp4(
  file: File,
  cleanName: string,
  onProgress?: (fraction: number) => void,
): Promise<{ plainBytes: Uint8Array; mime: 'video/mp4'; filename: string } | null> {
  install_webcodecs_shim();
  const filename = replace_extension(cleanName || 'video', 'mp4');
  const first = await run_pass(file, FIRST_PASS, onProgress);
  if (!first) return null;
  if (first.length <= MAX_ATTACHMENT_BYTES) return { plainBytes: first, mime: 'video/mp4', filename };
  const second = await run_pass(file, SECOND_PASS, onProgress);
  if (!second) return null;
  if (second.length > MAX_ATTACHMENT_BYTES) throw new Error(VIDEO_TOO_LARGE_TEXT);
  return { plainBytes: second, mime: 'video/mp4', filename };
}
