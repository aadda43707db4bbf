import { describe, expect, it, vi } from 'vitest';
import { choose_recording_type } from './recorderFormat';
import { create_voice_recorder, MIC_DENIED_TEXT, MIC_FAILED_TEXT, type RecorderDeps, type RecorderLike, type VoiceRecording } from './voiceRecorder';

function harness(options: { microphone?: () => Promise<MediaStream>; levels?: number[] } = {}) {
  let now = 0;
  const timers: Array<{ at: number; every: number | null; run: () => void; alive: boolean }> = [];
  const track = { stop: vi.fn() };
  const stream = { getTracks: () => [track] } as unknown as MediaStream;
  const recorders: RecorderLike[] = [];
  const levels = [...(options.levels ?? [])];
  const deps: RecorderDeps = {
    get_microphone: options.microphone ?? (async () => stream),
    create_recorder(_stream, mimeType) {
      const recorder: RecorderLike = {
        mimeType: mimeType ?? '',
        state: 'inactive',
        ondataavailable: null,
        onstop: null,
        start() {
          recorder.state = 'recording';
        },
        stop() {
          recorder.state = 'inactive';
          recorder.ondataavailable?.({ data: new Blob(['voice']) });
          recorder.onstop?.();
        },
      };
      recorders.push(recorder);
      return recorder;
    },
    create_meter: () => ({ level: () => levels.shift() ?? 0.2, close: vi.fn() }),
    can_play: () => true,
    is_type_supported: (type) => type === 'audio/webm;codecs=opus',
    now: () => now,
    set_timer(run, ms, repeat) {
      const timer = { at: now + ms, every: repeat ? ms : null, run, alive: true };
      timers.push(timer);
      return () => void (timer.alive = false);
    },
  };
  const results: VoiceRecording[] = [];
  const errors: string[] = [];
  const states: string[] = [];
  const recorder = create_voice_recorder(deps, {
    on_change: (s) => states.push(s.state),
    on_result: (r) => results.push(r),
    on_error: (e) => errors.push(e),
  });
  const advance = (ms: number) => {
    const end = now + ms;
    for (;;) {
      const due = timers.filter((t) => t.alive && t.at <= end).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      now = due.at;
      if (due.every) due.at += due.every;
      else due.alive = false;
      due.run();
    }
    now = end;
  };
  return { recorder, advance, results, errors, states, track, recorders };
}

describe('voice_recorder', () => {
  it('hands over a recording with its type, length and 64 waveform bars', async () => {
    const h = harness({ levels: [0.1, 0.5, 0.25] });
    await h.recorder.start();
    h.advance(1000);
    h.recorder.stop();
    expect(h.results).toHaveLength(1);
    const [result] = h.results;
    expect(result.mimeType).toBe('audio/webm;codecs=opus');
    expect(result.durationMs).toBe(1000);
    expect(result.waveform).toHaveLength(64);
    expect(Math.max(...result.waveform)).toBe(1);
    expect(h.recorder.state).toBe('idle');
    expect(h.track.stop).toHaveBeenCalled();
  });

  it('drops a recording released after 400 ms', async () => {
    const h = harness();
    await h.recorder.start();
    h.advance(400);
    h.recorder.stop();
    expect(h.results).toEqual([]);
    expect(h.recorder.state).toBe('idle');
  });

  it('stops by itself at 5 minutes and sends that length', async () => {
    const h = harness();
    await h.recorder.start();
    h.advance(400_000);
    expect(h.results.map((r) => r.durationMs)).toEqual([300_000]);
  });

  it('sends nothing when cancelled', async () => {
    const h = harness();
    await h.recorder.start();
    h.advance(3000);
    h.recorder.cancel();
    expect(h.results).toEqual([]);
    expect(h.recorder.state).toBe('idle');
  });

  it('stops the microphone when the gesture was cancelled while permission was pending', async () => {
    let grant: (stream: MediaStream) => void = () => undefined;
    const track = { stop: vi.fn() };
    const h = harness({ microphone: () => new Promise((resolve) => (grant = resolve)) });
    const starting = h.recorder.start();
    h.recorder.cancel();
    grant({ getTracks: () => [track] } as unknown as MediaStream);
    await starting;
    expect(track.stop).toHaveBeenCalled();
    expect(h.recorders).toHaveLength(0);
    expect(h.recorder.state).toBe('idle');
  });

  it.each([
    [Object.assign(new Error('no'), { name: 'NotAllowedError' }), MIC_DENIED_TEXT],
    [Object.assign(new Error('none'), { name: 'NotFoundError' }), MIC_FAILED_TEXT],
  ])('reports a microphone failure %s', async (error, text) => {
    const h = harness({ microphone: () => Promise.reject(error) });
    await h.recorder.start();
    expect(h.errors).toEqual([text]);
    expect(h.recorder.state).toBe('idle');
  });
});

describe('choose_recording_type', () => {
  it('records MP4 on a device that plays neither WebM nor Ogg', () => {
    expect(choose_recording_type(() => false, (t) => t === 'audio/mp4' || t === 'audio/webm')).toBe('audio/mp4');
  });

  it('prefers WebM with Opus where it plays', () => {
    expect(choose_recording_type(() => true, () => true)).toBe('audio/webm;codecs=opus');
  });

  it('leaves the choice to the recorder when it supports no candidate', () => {
    expect(choose_recording_type(() => true, () => false)).toBeUndefined();
  });
});
