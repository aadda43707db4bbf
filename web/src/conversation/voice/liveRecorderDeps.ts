// The browser's microphone, MediaRecorder and Web Audio analyser behind the recorder's deps.
import type { LevelMeter, RecorderDeps, RecorderLike } from './voiceRecorder';

function create_meter(stream: MediaStream): LevelMeter | null {
  const Context = window.AudioContext ?? (window as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext;
  if (!Context) return null;
  const context = new Context();
  const analyser = context.createAnalyser();
  analyser.fftSize = 256;
  analyser.smoothingTimeConstant = 0.4;
  context.createMediaStreamSource(stream).connect(analyser);
  const bins = new Uint8Array(analyser.frequencyBinCount);
  return {
    level() {
      analyser.getByteFrequencyData(bins);
      let sum = 0;
      for (const bin of bins) sum += bin * bin;
      return Math.sqrt(sum / bins.length) / 255;
    },
    close() {
      void context.close().catch(() => undefined);
    },
  };
}

export const live_recorder_deps: RecorderDeps = {
  get_microphone: () => navigator.mediaDevices.getUserMedia({ audio: true, video: false }),
  create_recorder: (stream, mimeType) =>
    new MediaRecorder(stream, mimeType ? { mimeType } : undefined) as unknown as RecorderLike,
  create_meter,
  can_play: (type) => document.createElement('audio').canPlayType(type) !== '',
  is_type_supported: (type) => typeof MediaRecorder !== 'undefined' && MediaRecorder.isTypeSupported(type),
  now: () => Date.now(),
  set_timer(run, ms, repeat) {
    if (repeat) {
      const id = window.setInterval(run, ms);
      return () => window.clearInterval(id);
    }
    const id = window.setTimeout(run, ms);
    return () => window.clearTimeout(id);
  },
};
