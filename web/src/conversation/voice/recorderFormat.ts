// The recording type: WebM or Ogg with Opus where the device plays them, MP4 on devices that
// play neither (their recorder makes MP4 only), else whatever the recorder picks.

const PLAYBACK_PROBES = ['audio/webm', 'audio/webm;codecs=opus', 'audio/ogg', 'audio/ogg;codecs=opus'];
const WHEN_PLAYABLE = ['audio/webm;codecs=opus', 'audio/ogg;codecs=opus', 'audio/webm', 'audio/ogg', 'audio/mp4'];
const WHEN_NOT_PLAYABLE = ['audio/mp4', 'audio/webm;codecs=opus', 'audio/ogg;codecs=opus', 'audio/webm', 'audio/ogg'];

/** The first candidate the recorder supports, or undefined for the recorder's default. */
export function choose_recording_type(canPlay: (type: string) => boolean, isSupported: (type: string) => boolean): string | undefined {
  const candidates = PLAYBACK_PROBES.some(canPlay) ? WHEN_PLAYABLE : WHEN_NOT_PLAYABLE;
  return candidates.find(isSupported);
}
