// Recording a voice message: the microphone, the recorder, the level samples for the waveform,
// and the limits on length. The composer's button drives it.
import { choose_recording_type } from './recorderFormat';
import { recorded_waveform } from './waveform';

export const MAX_RECORDING_MS = 300_000;
export const MIN_RECORDING_MS = 500;
export const SAMPLE_PERIOD_MS = 80;
export const TIME_SLICE_MS = 200;

export type RecorderState = 'idle' | 'recording' | 'processing';
export type VoiceRecording = { blob: Blob; mimeType: string; durationMs: number; waveform: number[] };
export type RecorderSnapshot = { state: RecorderState; elapsedMs: number; level: number };

export type RecorderLike = {
  mimeType: string;
  state: string;
  start(timeslice: number): void;
  stop(): void;
  ondataavailable: ((event: { data: Blob }) => void) | null;
  onstop: (() => void) | null;
};

export type LevelMeter = { level(): number; close(): void };

export type RecorderDeps = {
  get_microphone(): Promise<MediaStream>;
  create_recorder(stream: MediaStream, mimeType: string | undefined): RecorderLike;
  /** Null when no analyser can be attached: the waveform then stays flat. */
  create_meter(stream: MediaStream): LevelMeter | null;
  can_play(type: string): boolean;
  is_type_supported(type: string): boolean;
  now(): number;
  set_timer(run: () => void, ms: number, repeat: boolean): () => void;
};

export type RecorderCallbacks = {
  on_change(snapshot: RecorderSnapshot): void;
  on_result(recording: VoiceRecording): void;
  on_error(text: string): void;
};

export const MIC_DENIED_TEXT = 'Доступ к микрофону запрещён — проверьте разрешения браузера';
export const MIC_FAILED_TEXT = 'Не удалось получить доступ к микрофону';

function is_permission_error(error: unknown): boolean {
  const name = (error as { name?: string } | null)?.name;
  return name === 'NotAllowedError' || name === 'PermissionDeniedError' || name === 'SecurityError';
}

export function create_voice_recorder(deps: RecorderDeps, callbacks: RecorderCallbacks) {
  let state: RecorderState = 'idle';
  let isCancelled = false;
  let stream: MediaStream | null = null;
  let recorder: RecorderLike | null = null;
  let meter: LevelMeter | null = null;
  let chunks: Blob[] = [];
  let samples: number[] = [];
  let startedAt = 0;
  let elapsedMs = 0;
  let level = 0;
  let chosenType: string | undefined;
  let stopTimers: Array<() => void> = [];

  const notify = () => callbacks.on_change({ state, elapsedMs, level });
  const set_state = (next: RecorderState) => {
    state = next;
    notify();
  };
  const stop_timers = () => {
    for (const stop of stopTimers.splice(0)) stop();
  };
  const release = () => {
    stop_timers();
    meter?.close();
    meter = null;
    stream?.getTracks().forEach((track) => track.stop());
    stream = null;
    recorder = null;
    chunks = [];
    samples = [];
    elapsedMs = 0;
    level = 0;
  };

  const finish = () => {
    if (isCancelled) {
      release();
      set_state('idle');
      return;
    }
    const durationMs = deps.now() - startedAt;
    const type = recorder?.mimeType || chosenType || 'audio/webm';
    const collected = chunks;
    const waveform = recorded_waveform(samples);
    release();
    set_state('idle');
    if (durationMs < MIN_RECORDING_MS || collected.length === 0) return;
    callbacks.on_result({ blob: new Blob(collected, { type }), mimeType: type, durationMs, waveform });
  };

  const sample = () => {
    elapsedMs = deps.now() - startedAt;
    if (meter) {
      level = meter.level();
      samples.push(level);
    }
    notify();
  };

  const stop_recording = () => {
    stop_timers();
    set_state('processing');
    if (recorder && recorder.state !== 'inactive') recorder.stop();
    else finish();
  };

  return {
    get state() {
      return state;
    },
    async start(): Promise<void> {
      if (state !== 'idle') return;
      isCancelled = false;
      let microphone: MediaStream;
      try {
        microphone = await deps.get_microphone();
      } catch (error) {
        callbacks.on_error(is_permission_error(error) ? MIC_DENIED_TEXT : MIC_FAILED_TEXT);
        return;
      }
      if (isCancelled || state !== 'idle') {
        microphone.getTracks().forEach((track) => track.stop());
        return;
      }
      stream = microphone;
      try {
        meter = deps.create_meter(microphone);
      } catch {
        meter = null;
      }
      chosenType = choose_recording_type(deps.can_play, deps.is_type_supported);
      try {
        recorder = deps.create_recorder(microphone, chosenType);
      } catch {
        release();
        callbacks.on_error(MIC_FAILED_TEXT);
        return;
      }
      recorder.ondataavailable = (event) => {
        if (event.data && event.data.size > 0) chunks.push(event.data);
      };
      recorder.onstop = finish;
      startedAt = deps.now();
      recorder.start(TIME_SLICE_MS);
      stopTimers = [
        deps.set_timer(sample, SAMPLE_PERIOD_MS, true),
        deps.set_timer(() => state === 'recording' && stop_recording(), MAX_RECORDING_MS, false),
      ];
      set_state('recording');
    },
    stop(): void {
      if (state === 'recording') stop_recording();
    },
    cancel(): void {
      isCancelled = true;
      stop_timers();
      if (state === 'recording' && recorder && recorder.state !== 'inactive') {
        set_state('processing');
        recorder.stop();
        return;
      }
      if (state !== 'processing') {
        release();
        set_state('idle');
      }
    },
  };
}

export type VoiceRecorder = ReturnType<typeof create_voice_recorder>;
